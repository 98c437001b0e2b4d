// tolvarduo: the two-player duel.
#include "Form1.h"

int main() {
  return tk::RunProgram("tolvarduo", [](tk::Application& app) { app.CreateForm<duel::TForm1>(); });
}
