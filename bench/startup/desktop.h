// The services of a player's desktop, started by a benchmark in a folder of its own and
// stopped with it: a D-Bus session bus with the accessibility bus running on it (at-spi2-core,
// started by activation as a desktop session does), a system bus, and a sound server
// (PulseAudio with a null sink). Each gives the environment a program started under it sees.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

struct Desktop {
    std::string root;                // the folder of it all, removed at the end
    std::vector<pid_t> daemons;
    std::string sessionBus, systemBus;  // the buses' addresses
    std::string soundRuntime;           // the sound server's XDG_RUNTIME_DIR
    std::string emptyRuntime;           // a runtime folder with no server in it

    bool Make()
    {
        char tmpl[] = "/tmp/vt-desktop-XXXXXX";
        if (!mkdtemp(tmpl))
            return false;
        root = tmpl;
        emptyRuntime = root + "/none";
        soundRuntime = root + "/sound";
        for (const std::string& d : {emptyRuntime, soundRuntime})
            if (mkdir(d.c_str(), 0700) != 0)
                return false;
        // No client of the empty runtime starts a server of its own.
        std::ofstream(root + "/client.conf") << "autospawn = no\n";
        return true;
    }

    // A dbus-daemon with the session bus's configuration, its address once it listens;
    // listen: where, when not where the configuration says.
    bool StartBus(const std::string& listen, std::string& address)
    {
        int fds[2];
        if (pipe(fds))
            return false;
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            Quiet();
            const std::string print = "--print-address=" + std::to_string(fds[1]);
            const std::string address = "--address=" + listen;
            execlp("dbus-daemon", "dbus-daemon", "--nofork", "--session", print.c_str(),
                   listen.empty() ? nullptr : address.c_str(), (char*)nullptr);
            _exit(127);
        }
        close(fds[1]);
        daemons.push_back(pid);
        char buf[512];
        size_t got = 0;
        while (got < sizeof buf - 1) {
            const ssize_t n = read(fds[0], buf + got, 1);
            if (n <= 0 || buf[got] == '\n')
                break;
            got++;
        }
        close(fds[0]);
        address.assign(buf, got);
        return !address.empty();
    }

    // The session bus, with the accessibility bus asked for once, as a desktop's session
    // asks for it at login; and a bus in the system bus's place, which answers as one with
    // none of the system's services does.
    bool StartBuses()
    {
        if (!StartBus("", sessionBus) || !StartBus("unix:path=" + root + "/system_bus_socket", systemBus))
            return false;
        const pid_t pid = fork();
        if (pid == 0) {
            Quiet();
            setenv("DBUS_SESSION_BUS_ADDRESS", sessionBus.c_str(), 1);
            execlp("dbus-send", "dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                   "/org/a11y/bus", "org.a11y.Bus.GetAddress", (char*)nullptr);
            _exit(127);
        }
        int status = 0;
        return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // PulseAudio on a null sink in its own runtime folder, once it answers.
    bool StartSound()
    {
        const pid_t pid = fork();
        if (pid == 0) {
            Quiet();
            setenv("XDG_RUNTIME_DIR", soundRuntime.c_str(), 1);
            setenv("HOME", soundRuntime.c_str(), 1);
            execlp("pulseaudio", "pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1",
                   "--disallow-exit", "--load=module-null-sink sink_name=vt_bench",
                   "--load=module-native-protocol-unix", (char*)nullptr);
            _exit(127);
        }
        daemons.push_back(pid);
        const std::string socket = soundRuntime + "/pulse/native";
        for (int i = 0; i < 500; i++) {
            if (access(socket.c_str(), F_OK) == 0)
                return true;
            usleep(10000);
        }
        return false;
    }

    // The environment of each kind of desktop: entries NAME=value, or NAME alone to unset.
    std::vector<std::string> NoDevice() const
    {
        return {"SDL_AUDIODRIVER", "XDG_RUNTIME_DIR=" + emptyRuntime, "PULSE_CLIENTCONFIG=" + root + "/client.conf",
                "DBUS_SESSION_BUS_ADDRESS", "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + root + "/no-bus"};
    }
    std::vector<std::string> SoundServer() const
    {
        return {"SDL_AUDIODRIVER", "XDG_RUNTIME_DIR=" + soundRuntime, "DBUS_SESSION_BUS_ADDRESS",
                "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + root + "/no-bus"};
    }
    std::vector<std::string> Session() const
    {
        std::vector<std::string> env = SoundServer();
        env[2] = "DBUS_SESSION_BUS_ADDRESS=" + sessionBus;
        env[3] = "DBUS_SYSTEM_BUS_ADDRESS=" + systemBus;
        return env;
    }

    static void Quiet()
    {
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
    }

    ~Desktop()
    {
        for (pid_t pid : daemons)
            kill(pid, SIGTERM);
        for (pid_t pid : daemons)
            waitpid(pid, nullptr, 0);
        std::error_code ec;
        if (!root.empty())
            std::filesystem::remove_all(root, ec);
    }
};
