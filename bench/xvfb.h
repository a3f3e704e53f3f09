// One Xvfb for a benchmark's whole run, on a display it picks itself (-displayfd), stopped
// when the object goes. Holders close their own connections to it first.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

struct Xvfb {
    pid_t pid = -1;
    std::string display;  // ":N" once started

    bool Start()
    {
        int fds[2];
        if (pipe(fds))
            return false;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
                   "tcp", "-noreset", (char*)nullptr);
            _exit(127);
        }
        close(fds[1]);
        char buf[16] = {};
        size_t got = 0;
        while (pid > 0 && got < sizeof buf - 1) {
            ssize_t n = read(fds[0], buf + got, 1);
            if (n <= 0 || buf[got] == '\n')
                break;
            got++;
        }
        close(fds[0]);
        if (got == 0)
            return false;
        display = ":" + std::string(buf, got);
        return true;
    }

    ~Xvfb()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};
