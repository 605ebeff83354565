#include "platform/output_file.h"

#include "text/printable.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pd {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail_with(int error) { throw OutputFileError(std::strerror(error)); }

// An open descriptor, closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) { }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    int get() const { return m_fd; }

    // Closes the descriptor now, reporting a failure (a delayed write error on
    // a network file system, say).
    void close()
    {
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0 && errno != EINTR)
            fail_with(errno);
    }

private:
    int m_fd;
};

/*----------------------------------------------------------------------------
| Holds back, for as long as it lives, every signal that is not the immediate
| result of a fault in this thread. A signal sent meanwhile (SIGTERM, SIGINT,
| SIGHUP, ...) stays pending and takes effect when the mask is restored, that
| is once a named temporary file has been renamed or removed. SIGKILL and
| SIGSTOP cannot be held back by anything.
*----------------------------------------------------------------------------*/
class HeldSignals {
public:
    HeldSignals()
    {
        sigset_t held;
        sigfillset(&held);
        for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT})
            sigdelset(&held, fault);
        pthread_sigmask(SIG_BLOCK, &held, &m_previous);
    }
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;
    ~HeldSignals() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }

private:
    sigset_t m_previous;
};

// What a name denotes once its symbolic links are followed.
struct Target {
    enum class Kind {
        absent,   // nothing yet: a new file is created
        regular,  // an existing regular file: replaced by the new one
        stream,   // a character device or FIFO: written into
    };
    Kind kind;
    fs::path path;       // for absent and regular: the name the file is to have
    struct stat status;  // for regular: the file being replaced
};

// Follows the symbolic links `path` ends in, as far as they lead.
fs::path follow_links(fs::path path)
{
    constexpr int most_links = 40;  // as the kernel allows
    for (int links = 0;; ++links) {
        struct stat status;
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return path;
        if (links == most_links)
            fail_with(ELOOP);
        std::error_code error;
        const fs::path next = fs::read_symlink(path, error);
        if (error)
            fail_with(error.value());
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
}

Target find_target(const fs::path& path)
{
    if (path.empty())
        throw OutputFileError("the name is empty");
    Target target{Target::Kind::absent, path, {}};
    if (::stat(path.c_str(), &target.status) != 0) {
        if (errno != ENOENT)
            fail_with(errno);
        if (!path.has_filename())
            throw OutputFileError("the name ends in '/', which names a directory");
        target.path = follow_links(path);
        return target;
    }
    const mode_t type = target.status.st_mode & S_IFMT;
    switch (type) {
    case S_IFREG:
        target.kind = Target::Kind::regular;
        target.path = follow_links(path);
        return target;
    case S_IFCHR:
    case S_IFIFO:
        target.kind = Target::Kind::stream;
        return target;
    case S_IFDIR:
        throw OutputFileError("it is a directory");
    case S_IFBLK:
        throw OutputFileError("it is a block device, not a file");
    case S_IFSOCK:
        throw OutputFileError("it is a socket, not a file");
    default:
        throw OutputFileError("it is not a file");
    }
}

fs::path folder_of(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

// The hidden name of the n-th temporary for `name`, kept within the longest
// name a folder entry may have.
fs::path temporary_name(const fs::path& folder, const fs::path& name, unsigned n)
{
    constexpr std::size_t longest_stem = 200;
    std::string entry = ".";
    entry.append(name.filename().string().substr(0, longest_stem));
    entry.append(".tmp.");
    entry.append(std::to_string(::getpid()));
    entry.push_back('.');
    entry.append(std::to_string(n));
    return folder / entry;
}

unsigned next_temporary_number()
{
    static std::atomic<unsigned> counter{0};
    return counter++;
}

// Fills the new file `fd` with `bytes` and gives it the permission bits and,
// where this process may, the owner of the file it replaces.
void fill(int fd, std::span<const std::uint8_t> bytes, const Target& target)
{
    write_all(fd, bytes);
    if (target.kind == Target::Kind::regular) {
        const struct stat& old = target.status;
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
            (void)!::fchown(fd, old.st_uid, old.st_gid);  // allowed for root, or a group of one's own
        if (::fchmod(fd, old.st_mode & 0777) != 0)
            fail_with(errno);
    }
    if (::fsync(fd) != 0)
        fail_with(errno);
}

// Gives the unnamed file `fd` the name `name`; returns 0 or the errno of the
// failure (EEXIST when the name is taken).
int link_unnamed(int fd, const fs::path& name)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    const int error = errno;
    if (error != ENOENT)
        return error;
    // No /proc: linking the descriptor itself needs a privilege most
    // processes lack, but is worth the try.
    return ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

// Puts the complete unnamed file `fd` in the place of `target`: linked to a
// hidden name first, then renamed over it, with the signals held back so that
// the hidden name cannot outlive the step.
void replace_with_unnamed(int fd, const Target& target, const fs::path& folder)
{
    const HeldSignals held;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path temporary = temporary_name(folder, target.path, next_temporary_number());
        const int error = link_unnamed(fd, temporary);
        if (error == EEXIST)
            continue;
        if (error != 0)
            fail_with(error);
        if (::rename(temporary.c_str(), target.path.c_str()) != 0) {
            const int rename_error = errno;
            ::unlink(temporary.c_str());
            fail_with(rename_error);
        }
        return;
    }
    throw OutputFileError("no free temporary name in " + printable_excerpt(folder.string(), path_excerpt));
}

// Writes through an unnamed file; returns false where the file system cannot
// create or link one.
bool write_unnamed(const Target& target, const fs::path& folder, std::span<const std::uint8_t> bytes)
{
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
            return false;
        fail_with(errno);
    }
    Descriptor file(fd);
    fill(fd, bytes, target);
    if (target.kind == Target::Kind::absent) {
        const int error = link_unnamed(fd, target.path);
        if (error == 0)
            return true;
        if (error == ENOENT || error == EPERM)
            return false;     // cannot link an unnamed file here
        if (error != EEXIST)  // EEXIST: created meanwhile, so replaced below
            fail_with(error);
    }
    replace_with_unnamed(fd, target, folder);
    return true;
}

// Writes through a hidden named temporary, holding back the signals from its
// creation until it has been renamed or removed.
void write_named(const Target& target, const fs::path& folder, std::span<const std::uint8_t> bytes)
{
    const HeldSignals held;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path temporary = temporary_name(folder, target.path, next_temporary_number());
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            fail_with(errno);
        }
        try {
            Descriptor file(fd);
            fill(fd, bytes, target);
            file.close();
            if (::rename(temporary.c_str(), target.path.c_str()) != 0)
                fail_with(errno);
        } catch (...) {
            ::unlink(temporary.c_str());
            throw;
        }
        return;
    }
    throw OutputFileError("no free temporary name in " + printable_excerpt(folder.string(), path_excerpt));
}

void write_in_place(const fs::path& path, std::span<const std::uint8_t> bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        fail_with(errno);
    Descriptor stream(fd);
    write_all(fd, bytes);
    stream.close();
}

}  // namespace

void check_output_file(const fs::path& path)
{
    const Target target = find_target(path);
    if (target.kind == Target::Kind::stream)
        return;
    const fs::path folder = folder_of(target.path);
    struct stat status;
    if (::stat(folder.c_str(), &status) != 0)
        fail_with(errno);
    if (!S_ISDIR(status.st_mode))
        fail_with(ENOTDIR);
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        fail_with(errno);
}

void write_output_file(const fs::path& path, std::span<const std::uint8_t> bytes, TemporaryFiles temporaries)
{
    const Target target = find_target(path);
    if (target.kind == Target::Kind::stream) {
        write_in_place(path, bytes);
        return;
    }
    const fs::path folder = folder_of(target.path);
    if (temporaries == TemporaryFiles::unnamed_when_possible && write_unnamed(target, folder, bytes))
        return;
    write_named(target, folder, bytes);
}

void write_all(int fd, std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail_with(errno);
        }
        if (written == 0)
            fail_with(ENOSPC);
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
}

void write_all(int fd, std::string_view text)
{
    write_all(fd, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace pd
