// The decoder server: forked by a constructor before main, it waits for
// orders on a socket. For each order it forks a supervisor, which forks the
// decoder, says Started, waits for the decoder to end or for the caller to
// close the channel (then kills it), and says Ended with the decoder's status.
// The server ends when the program does (the socket's other end closes, or
// the parent-death signal).
#include "platform/DecoderServer.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kOrderFiles = 3;  // channel, input, answer

int serverSocket = -1;  // the program's end; -1 when no server could start
pid_t serverProcess = -1;
std::mutex sendLock;    // one order at a time on the socket, from any thread

bool SendMessage(int fd, const DecoderMessage& message)
{
    for (;;) {
        const ssize_t n = send(fd, &message, sizeof message, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        return n == static_cast<ssize_t>(sizeof message);
    }
}

enum class Received { Order, Damaged, Closed };

// Receives one order and its three files.
Received ReceiveOrder(int fd, DecodeOrder* order, int files[kOrderFiles])
{
    iovec part = {order, sizeof *order};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kOrderFiles)];
    msghdr message = {};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t n = 0;
    do {
        n = recvmsg(fd, &message, MSG_CMSG_CLOEXEC);
    } while (n < 0 && errno == EINTR);
    int received = 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
        const int count = static_cast<int>((c->cmsg_len - CMSG_LEN(0)) / sizeof(int));
        for (int i = 0; i < count; ++i) {
            int file = -1;
            std::memcpy(&file, CMSG_DATA(c) + i * sizeof(int), sizeof file);
            if (received < kOrderFiles) files[received++] = file;
            else close(file);
        }
    }
    if (n <= 0) return Received::Closed;
    if (n != static_cast<ssize_t>(sizeof *order) || received != kOrderFiles) {
        for (int i = 0; i < received; ++i) close(files[i]);
        return Received::Damaged;
    }
    return Received::Order;
}

void EmptyHandler(int) {}

// The supervisor of one decoder: the decoder's parent, so that it alone can
// kill it without a race and knows how it ended.
[[noreturn]] void Supervise(const DecodeOrder& order, int channel, int input, int answer)
{
    sigset_t childEnded;
    sigemptyset(&childEnded);
    sigaddset(&childEnded, SIGCHLD);
    sigset_t waiting;
    sigprocmask(SIG_BLOCK, &childEnded, &waiting);
    sigdelset(&waiting, SIGCHLD);
    struct sigaction onChild = {};
    onChild.sa_handler = EmptyHandler;
    sigaction(SIGCHLD, &onChild, nullptr);

    const pid_t decoder = fork();
    if (decoder == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        signal(SIGCHLD, SIG_DFL);
        RunDecoder(order, input, answer, channel);
    }
    close(input);
    close(answer);
    DecoderMessage message;
    if (decoder < 0) {
        message.kind = DecoderMessage::Ended;
        message.status = -1;
        SendMessage(channel, message);
        _exit(1);
    }
    message.kind = DecoderMessage::Started;
    message.pid = decoder;
    SendMessage(channel, message);
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(decoder, &status, WNOHANG);
        if (ended == decoder) {
            message.kind = DecoderMessage::Ended;
            message.status = status;
            SendMessage(channel, message);
            _exit(0);
        }
        // the caller never writes: any readiness is its end closing
        pollfd caller = {channel, POLLIN | POLLRDHUP, 0};
        if (ppoll(&caller, 1, nullptr, &waiting) > 0) {
            kill(decoder, SIGKILL);
            while (waitpid(decoder, nullptr, 0) < 0 && errno == EINTR) {
            }
            _exit(0);
        }
    }
}

[[noreturn]] void Serve(int orders, pid_t program)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != program) _exit(0);
    prctl(PR_SET_NAME, "tarvo-decoders");
    // the program's terminal, pipes and files are not the server's to hold open
    const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nothing >= 0) {
        dup2(nothing, STDIN_FILENO);
        dup2(nothing, STDOUT_FILENO);
    }
    if (orders != 3) {
        dup2(orders, 3);
        orders = 3;
    }
    close_range(4, ~0U, 0);
    // Ctrl+C reaches the whole process group: the program sees it and ends,
    // and the server with it; supervisors are reaped by the kernel
    signal(SIGINT, SIG_IGN);
    signal(SIGCHLD, SIG_IGN);
    for (;;) {
        DecodeOrder order;
        int files[kOrderFiles] = {-1, -1, -1};
        const Received received = ReceiveOrder(orders, &order, files);
        if (received == Received::Closed) _exit(0);
        if (received == Received::Damaged) continue;
        const pid_t supervisor = fork();
        if (supervisor == 0) {
            close(orders);
            signal(SIGCHLD, SIG_DFL);
            Supervise(order, files[0], files[1], files[2]);
        }
        if (supervisor < 0) {
            DecoderMessage message;
            message.kind = DecoderMessage::Ended;
            message.status = -1;
            SendMessage(files[0], message);
        }
        for (int file : files) close(file);
    }
}

// Before main: the only moment a program is sure to have one thread.
__attribute__((constructor)) void StartDecoderServer()
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return;
    const pid_t program = getpid();
    const pid_t server = fork();
    if (server == 0) {
        close(ends[0]);
        Serve(ends[1], program);
    }
    close(ends[1]);
    if (server < 0) {
        close(ends[0]);
        return;
    }
    serverSocket = ends[0];
    serverProcess = server;
}

}  // namespace

pid_t DecoderServerProcess() { return serverProcess; }

bool StartDecoder(const DecodeOrder& order, int input, int answer, int* channel, std::string* error)
{
    auto fail = [&](const char* why) {
        if (error != nullptr) *error = std::string("cannot start the decoder: ") + why;
        return false;
    };
    if (serverSocket < 0) return fail("no decoder server");
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return fail("no socket");
    const int files[kOrderFiles] = {ends[1], input, answer};
    DecodeOrder copy = order;
    iovec part = {&copy, sizeof copy};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof files)] = {};
    msghdr message = {};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof files);
    std::memcpy(CMSG_DATA(c), files, sizeof files);
    ssize_t sent = 0;
    {
        const std::lock_guard<std::mutex> hold(sendLock);
        do {
            sent = sendmsg(serverSocket, &message, MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
    }
    close(ends[1]);
    if (sent != static_cast<ssize_t>(sizeof copy)) {
        close(ends[0]);
        return fail("the decoder server has ended");
    }
    *channel = ends[0];
    return true;
}
