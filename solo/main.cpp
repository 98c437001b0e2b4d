// tolvar: the single-player game.
#include "Form1.h"

int main() {
  return tk::RunProgram("tolvar", [](tk::Application& app) { app.CreateForm<solo::TForm1>(); });
}
