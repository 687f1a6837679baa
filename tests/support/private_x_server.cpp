#include "tests/support/private_x_server.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>

namespace tovu::test {

namespace {

std::string socketPath(const std::string& display) { return "/tmp/.X11-unix/X" + display.substr(1); }

// The socket file's inode and time, which a new server on the same number
// would not share.
std::string socketIdentity(const std::string& display) {
    struct stat info;
    if (display.empty() || stat(socketPath(display).c_str(), &info) != 0) return "";
    return std::to_string(info.st_ino) + " " + std::to_string(info.st_mtim.tv_sec) + "." +
           std::to_string(info.st_mtim.tv_nsec);
}

// NOTE: a server killed before the program under test has connected frees
// its number, and the next server to start (another test's) picks the
// lowest free one: the program then runs on that test's server, where that
// test finds a second window named "tovu". Clients try the abstract socket
// first and servers pass over a number whose abstract name is bound, so a
// socket bound to that name, never listening, keeps the number from other
// servers and refuses the late client, which then finds no socket file
// either, as after the end of its own server.
int holdDisplayNumber(const std::string& display) {
    int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::string name = socketPath(display);
    name.copy(address.sun_path + 1, sizeof address.sun_path - 2);
    socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (bind(s, reinterpret_cast<sockaddr*>(&address), length) == 0) return s;
    close(s);
    return -1;
}

}  // namespace

PrivateXServer::PrivateXServer(const std::vector<std::string>& extraArguments) {
    int numberPipe[2];
    if (pipe(numberPipe) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        close(numberPipe[0]);
        std::vector<std::string> words = {
            "Xvfb", "-displayfd", std::to_string(numberPipe[1]), "-screen", "0", "1600x1200x24", "-nolisten", "tcp"};
        words.insert(words.end(), extraArguments.begin(), extraArguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) dup2(quiet, STDERR_FILENO);
        execvp("Xvfb", argv.data());
        _exit(127);
    }
    close(numberPipe[1]);
    // The server writes its number and a line end once it accepts clients.
    // NOTE: on a machine busy with other tests a start can take many
    // seconds, and a signal may cut a wait short: giving up early closes the
    // pipe under a server that then fails to say its number.
    std::string number;
    pollfd readable{numberPipe[0], POLLIN, 0};
    char c = 0;
    auto ready = [&] {
        int r;
        do r = poll(&readable, 1, 60000);
        while (r < 0 && errno == EINTR);
        return r > 0;
    };
    while (pid_ > 0 && ready() && read(numberPipe[0], &c, 1) == 1 && c != '\n') number += c;
    close(numberPipe[0]);
    if (!number.empty() && c == '\n') display_ = ":" + number;
    socketIdentity_ = socketIdentity(display_);
}

PrivateXServer::~PrivateXServer() {
    kill();
    if (numberHeld_ >= 0) close(numberHeld_);
}

void PrivateXServer::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    if (!display_.empty()) numberHeld_ = holdDisplayNumber(display_);
    // NOTE: a server that ends by SIGKILL leaves its socket behind (with
    // -displayfd it takes no lock file): it goes, unless a new server has
    // made its own there since.
    if (!socketIdentity_.empty() && socketIdentity(display_) == socketIdentity_) unlink(socketPath(display_).c_str());
    pid_ = -1;
}

void PrivateXServer::suspend() {
    if (pid_ > 0) ::kill(pid_, SIGSTOP);
}

void PrivateXServer::resume() {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
}

}  // namespace tovu::test
