// tolvarduo: the two-player duel.
#include "Form1.h"
#include "toolkit/Program.h"

// Runs the duel's form through RunProgram, whose result becomes the exit code.
int main() {
  return tk::RunProgram("tolvarduo", kWindowIcon,
                        [](tk::Application& app) { app.CreateForm<duel::TForm1>(); });
}
