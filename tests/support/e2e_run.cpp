#include "support/e2e_run.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void ExecChild(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd) {
  if (chdir(cwd.c_str()) != 0) _exit(126);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(exe.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(exe.c_str(), argv.data());
  _exit(127);
}

int DecodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

bool ReadSome(int fd, std::string& into) {
  char buf[65536];
  const ssize_t n = read(fd, buf, sizeof buf);
  if (n > 0) {
    into.append(buf, static_cast<size_t>(n));
    return true;
  }
  return false;
}

// Collects the child's output until it has ended and its pipes are drained.
void Collect(pid_t pid, int out_fd, int err_fd, int in_fd, std::string input, double timeout_s, RunResult& r,
             int pty_master = -1, const std::vector<PtyStep>* steps = nullptr) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(timeout_s);
  size_t step = 0, search_from = 0;
  int status = 0;
  bool exited = false;
  size_t in_at = 0;
  for (;;) {
    std::vector<pollfd> fds;
    if (out_fd >= 0) fds.push_back({out_fd, POLLIN, 0});
    if (err_fd >= 0) fds.push_back({err_fd, POLLIN, 0});
    if (in_fd >= 0) fds.push_back({in_fd, POLLOUT, 0});
    poll(fds.data(), fds.size(), 20);
    for (const auto& p : fds) {
      if (p.fd == in_fd && (p.revents & (POLLOUT | POLLERR | POLLHUP))) {
        const ssize_t n = in_at < input.size() ? write(in_fd, input.data() + in_at, input.size() - in_at) : 0;
        if (n > 0) in_at += static_cast<size_t>(n);
        if (n <= 0 || in_at >= input.size()) {
          close(in_fd);
          in_fd = -1;
        }
      } else if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
        std::string& into = p.fd == err_fd ? r.err : r.out;
        if (!ReadSome(p.fd, into) && !(p.revents & POLLIN)) {
          if (p.fd == out_fd && pty_master < 0) {
            close(out_fd);
            out_fd = -1;
          } else if (p.fd == err_fd) {
            close(err_fd);
            err_fd = -1;
          }
        }
      }
    }
    if (steps) {
      while (step < steps->size()) {
        const PtyStep& s = (*steps)[step];
        const size_t at = r.out.find(s.wait_for, search_from);
        if (at == std::string::npos) break;
        search_from = at + s.wait_for.size();
        if (!s.send.empty() && write(pty_master, s.send.data(), s.send.size()) < 0) break;
        ++step;
      }
    }
    if (!exited && waitpid(pid, &status, WNOHANG) == pid) exited = true;
    if (exited) {
      // Drain what is left, then stop.
      if (pty_master >= 0) {
        while (ReadSome(pty_master, r.out)) {
        }
        out_fd = -1;
      }
      if (out_fd < 0 && err_fd < 0) break;
      if (out_fd >= 0 && !ReadSome(out_fd, r.out)) {
        close(out_fd);
        out_fd = -1;
      }
      if (err_fd >= 0 && !ReadSome(err_fd, r.err)) {
        close(err_fd);
        err_fd = -1;
      }
      continue;
    }
    if (Clock::now() > deadline) {
      r.timed_out = true;
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      exited = true;
      if (out_fd >= 0 && pty_master < 0) close(out_fd);
      if (err_fd >= 0) close(err_fd);
      break;
    }
  }
  if (in_fd >= 0) close(in_fd);
  r.exit_code = DecodeStatus(status);
}

}  // namespace

namespace {
RunResult RunPipedImpl(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                       const std::string& input, double timeout_s, bool unprivileged) {
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid == 0) {
    if (unprivileged && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
      _exit(125);
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    ExecChild(exe, args, cwd);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  RunResult r;
  Collect(pid, out[0], err[0], in[1], input, timeout_s, r);
  return r;
}
}  // namespace

RunResult RunPiped(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                   const std::string& input, double timeout_s) {
  return RunPipedImpl(exe, args, cwd, input, timeout_s, false);
}

RunResult RunPipedUnprivileged(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                               const std::string& input, double timeout_s) {
  return RunPipedImpl(exe, args, cwd, input, timeout_s, true);
}

RunResult RunWithClosedInput(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                             bool close_output_too, double timeout_s) {
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid == 0) {
    if (close_output_too) {
      close(1);
      close(2);
    } else {
      dup2(out[1], 1);
      dup2(err[1], 2);
    }
    close(0);
    ExecChild(exe, args, cwd);
  }
  close(out[1]);
  close(err[1]);
  RunResult r;
  Collect(pid, out[0], err[0], -1, "", timeout_s, r);
  return r;
}

RunResult RunOnPty(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                   const std::vector<PtyStep>& steps, double timeout_s) {
  int master = -1, slave = -1;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty");
  int err[2];
  if (pipe2(err, O_CLOEXEC)) throw std::runtime_error("pipe");
  termios before{};
  tcgetattr(slave, &before);
  RunResult r;
  r.echoctl_before = before.c_lflag & ECHOCTL;
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(err[1], 2);
    close(master);
    close(slave);
    ExecChild(exe, args, cwd);
  }
  close(err[1]);
  fcntl(master, F_SETFL, O_NONBLOCK);
  Collect(pid, master, err[0], -1, "", timeout_s, r, master, &steps);
  termios after{};
  tcgetattr(slave, &after);
  r.echoctl_after = after.c_lflag & ECHOCTL;
  r.icanon_after = after.c_lflag & ICANON;
  r.echo_after = after.c_lflag & ECHO;
  close(master);
  close(slave);
  return r;
}

TempDir::TempDir() {
  char tmpl[] = "/tmp/qwel-test-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
  path_ = tmpl;
  chmod(path_.c_str(), 0777);  // reachable by the unprivileged user of permission tests
}
TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}
void TempDir::Write(const std::string& name, const std::string& bytes) const { WriteFileBytes(File(name), bytes); }
std::string TempDir::Read(const std::string& name) const { return ReadFileBytes(File(name)); }
bool TempDir::Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}
bool RunningAsRoot() { return geteuid() == 0; }
