// A program run as a job of a shell-like session leader on a pseudo-terminal,
// so that job control works as it does from an interactive shell: Ctrl-Z
// stops the program, "fg" continues it in the foreground, a job can start
// in the background, a hangup reaches it through its shell.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <vector>

struct SessionOptions {
  bool Background = false;      // started as "prog &" would be
  bool ErrOnTerminal = false;   // standard error on the terminal too, else a pipe
  bool OutToNull = false;       // standard output to /dev/null (">/dev/null")
};

class PtySession {
 public:
  PtySession(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
             const SessionOptions& options = {});
  ~PtySession();  // kills what is left
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Waits until `text` appears in the output after what the last wait
  // found; false after `timeout_s`.
  bool WaitFor(const std::string& text, double timeout_s = 30);
  // Types keys on the terminal (control keys raise their signals).
  void Type(const std::string& keys);
  // Waits until the program has stopped (job control); false after the timeout.
  bool WaitStopped(double timeout_s = 30);
  // As the shell's "fg": the terminal's foreground group, then SIGCONT.
  void Foreground();
  // A signal to the program's process group.
  void Signal(int sig);
  // The terminal hangs up: its master side is closed and the shell passes
  // the SIGHUP on to its job, as a login shell does.
  void HangUp();
  // Waits for the end of the program: its wait status; -1 after the timeout.
  int WaitEnd(double timeout_s = 60);

  termios Modes() const;                        // the terminal's modes now
  const std::string& Output() const { return Out; }  // all the terminal showed
  const std::string& Err() const { return ErrText; }  // standard error when it is a pipe
  // Bytes typed but not read by anyone.
  int PendingInput() const;

 private:
  void Pump(double wait_s);
  void TakeReports();
  void Command(char c);

  int Master = -1;
  int Slave = -1;
  int ErrPipe = -1;
  int ToShell = -1;    // commands for the shell
  int FromShell = -1;  // what became of the job: 'S' stopped, 'X' + status at its end
  pid_t Shell = -1;
  pid_t Job = -1;
  std::string Out, ErrText;
  std::string Reports;  // from the shell, not yet taken
  size_t SearchFrom = 0;
  bool Stopped = false, Ended = false;
  int Status = -1;
};

// Two modes agree in what the console may change and must give back.
bool SameModes(const termios& a, const termios& b);
std::string DescribeModes(const termios& t);
