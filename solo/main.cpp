// tolvar: the single-player game.
#include "Form1.h"
#include "toolkit/Program.h"

// Runs the single-player form through RunProgram, whose result becomes the exit code.
int main() {
  return tk::RunProgram("tolvar", kWindowIcon,
                        [](tk::Application& app) { app.CreateForm<solo::TForm1>(); });
}
