/*
 * Walks a folder tree on the caller's thread and collects the paths that pass a search's tests.
 * findFiles() copies the criteria, builds the matchers as locals and lends them to the members for
 * one walk; searchFolder() lists a folder, recurses into its subfolders and then puts its own
 * entries through passes(). The entry under test is shared through m_entry, so a callback can ask
 * for its path and facts while an event is reported. Results pile up over several searches, and a
 * stop request stays in force, until clearResults() is called.
 */
#include "CFileSearcher.h"

#include "ContainedText.h"
#include "DocumentTextReader.h"
#include "FileNameBytes.h"
#include "NamePattern.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>
#include <vector>

namespace {

struct DirCloser
{
    void operator()(DIR *dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

struct Listed
{
    QByteArray name;
    unsigned char type = DT_UNKNOWN;
};

// The nanoseconds are cut, not rounded, to milliseconds: 5 s and 250,999,999 ns give 5250.
QDateTime utc(const struct statx_timestamp &t)
{
    return QDateTime::fromMSecsSinceEpoch(t.tv_sec * 1000 + t.tv_nsec / 1000000, Qt::UTC);
}

// The fraction of a second is ignored, so a time of 10.9 s still lies in a range that ends at 10
// s.
bool inRange(const struct statx_timestamp &t, const QDateTime &from, const QDateTime &to)
{
    // Whole seconds, both ends included.
    return t.tv_sec >= from.toSecsSinceEpoch() && t.tv_sec <= to.toSecsSinceEpoch();
}

} // namespace

// An entry of the folder being tested. Its status is read once, on first need: a name test
// or a regular file's attribute test needs none.
struct CFileSearcher::Entry
{
    // The name is resolved against this descriptor, which belongs to the folder searchFolder() has
    // open, so an entry is usable only while that folder stays open.
    int dirFd = AT_FDCWD;
    QByteArray name; // as the folder lists it
    QString path;    // full path
    QByteArray localPath; // full path as bytes where path does not name the file; else empty
    unsigned char type = DT_UNKNOWN;
    bool statRead = false;
    bool statOk = false;
    struct statx info; // filled by status()

    const struct statx *status()
    {
        if (!statRead) {
            // Set before the call, so a failed read is remembered too and not tried again by each
            // later test.
            statRead = true;
            constexpr unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
            // A link counts as what it leads to; a link that leads nowhere as itself.
            statOk = ::statx(dirFd, name.constData(), AT_STATX_SYNC_AS_STAT, mask, &info) == 0
                || ::statx(dirFd, name.constData(), AT_STATX_SYNC_AS_STAT | AT_SYMLINK_NOFOLLOW, mask, &info) == 0;
        }
        return statOk ? &info : nullptr;
    }
    // The kind from the listing settles this without a system call where it can. A link or an
    // unknown kind needs the status, which follows links, so a link to a regular file counts as
    // regular.
    bool isRegular()
    {
        if (type == DT_REG)
            return true;
        if (type != DT_LNK && type != DT_UNKNOWN)
            return false;
        const struct statx *s = status();
        return s && S_ISREG(s->stx_mode);
    }
    bool isFolder()
    {
        if (type == DT_DIR)
            return true;
        if (type != DT_LNK && type != DT_UNKNOWN)
            return false;
        const struct statx *s = status();
        return s && S_ISDIR(s->stx_mode);
    }
    // A folder and an entry whose status cannot be read both give 0, so a size range starting at 0
    // lets them through.
    qint64 size()
    {
        const struct statx *s = status();
        return s && !S_ISDIR(s->stx_mode) ? static_cast<qint64>(s->stx_size) : 0;
    }
};

CFileSearcher::CFileSearcher() = default;
CFileSearcher::~CFileSearcher() = default;

void CFileSearcher::setCallback(Callback callback)
{
    m_callback = std::move(callback);
}

void CFileSearcher::setTextExtractor(const QString &program)
{
    m_textExtractor = program;
}

// The byte paths are keyed by index in m_found, so the two are emptied together; a leftover key
// would attach old bytes to a new path.
void CFileSearcher::clearResults()
{
    m_found.clear();
    m_foundLocal.clear();
    m_stop.store(false, std::memory_order_relaxed);
}

void CFileSearcher::requestStop()
{
    // Relaxed order is enough: the flag carries no other data with it, and the walk merely has to
    // see it at a later check.
    m_stop.store(true, std::memory_order_relaxed);
}

bool CFileSearcher::stopRequested() const
{
    return m_stop.load(std::memory_order_relaxed);
}

int CFileSearcher::count() const
{
    return static_cast<int>(m_found.size());
}

QString CFileSearcher::pathAt(int index) const
{
    return index >= 0 && index < m_found.size() ? m_found.at(index) : QString();
}

QByteArray CFileSearcher::localPathAt(int index) const
{
    // A missing key gives an empty array, which covers both an ordinary path and an index out of
    // range.
    return m_foundLocal.value(index);
}

QString CFileSearcher::currentFolder() const
{
    return m_currentFolder;
}

QString CFileSearcher::entryPath() const
{
    return m_entry ? m_entry->path : QString();
}

QByteArray CFileSearcher::entryLocalPath() const
{
    return m_entry ? FileNameBytes::localPath(m_entry->path, m_entry->localPath) : QByteArray();
}

CFileSearcher::EntryFacts CFileSearcher::entryFacts() const
{
    EntryFacts facts;
    if (!m_entry)
        return facts;
    const struct statx *s = m_entry->status();
    // Without a status the facts keep their defaults: size 0, mode 0 and invalid times.
    if (!s)
        return facts;
    facts.size = m_entry->size();
    facts.mode = s->stx_mode;
    facts.modified = utc(s->stx_mtime);
    facts.accessed = utc(s->stx_atime);
    if (s->stx_mask & STATX_BTIME)
        facts.created = utc(s->stx_btime);
    return facts;
}

int CFileSearcher::findFiles(const FileSearchCriteria &criteria)
{
    m_criteria = criteria;
    QString base = QDir::fromNativeSeparators(criteria.baseFolder);
    // An empty folder is the process's current folder; a relative one lies below it.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::current().absoluteFilePath(base);
    // Paths are built by plain joining, so a folder must end with a slash: "/data" becomes
    // "/data/", and "/" stays as it is.
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const NamePattern pattern(criteria.namePattern);
    const ContainedText text(criteria.text);
    DocumentTextReader documents(m_textExtractor);
    m_pattern = &pattern;
    m_text = &text;
    m_documents = &documents;
    searchFolder(AT_FDCWD, QFile::encodeName(base), base, QByteArray());
    // The matchers are locals of this call, so the pointers to them are cleared before they go out
    // of scope.
    m_pattern = nullptr;
    m_text = nullptr;
    m_documents = nullptr;
    m_entry = nullptr;
    return count();
}

// Each level keeps its directory open while its subfolders are searched, because they are opened
// relative to it; a deep tree therefore holds one descriptor per level.
void CFileSearcher::searchFolder(int parentFd, const QByteArray &name, const QString &folder, const QByteArray &folderBytes)
{
    // Opened by its name in its parent, open already: no walk of the whole path each time.
    // The base folder may be a link; a subfolder never is (links to folders are not entered).
    const int folderFd = ::openat(parentFd, name.constData(),
                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC | (parentFd == AT_FDCWD ? 0 : O_NOFOLLOW));
    if (folderFd < 0)
        return;
    // On success fdopendir() takes the descriptor over and DirHandle closes it; only on failure
    // does it have to be closed by hand.
    const DirHandle dir(::fdopendir(folderFd));
    if (!dir) {
        ::close(folderFd);
        return;
    }
    // Read whole before anything is tested, since the entries are gone through twice: once for the
    // subfolders and once for the tests.
    std::vector<Listed> listed;
    while (const dirent *e = ::readdir(dir.get())) {
        const char *n = e->d_name;
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')))
            continue;
        listed.push_back({QByteArray(n), e->d_type});
    }
    const int fd = ::dirfd(dir.get());

    if (m_criteria.includeSubfolders) {
        for (Listed &item : listed) {
            if (stopRequested())
                return;
            // Some file systems give no kind in the listing. This status is read without following
            // links, so a link to a folder keeps DT_UNKNOWN and is not entered.
            if (item.type == DT_UNKNOWN) {
                struct stat s;
                if (::fstatat(fd, item.name.constData(), &s, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(s.st_mode))
                    item.type = DT_DIR;
            }
            // Real folders only: a link to a folder is not entered.
            if (item.type != DT_DIR)
                continue;
            // Bytes are carried only below a name that is not UTF-8 (rare): the text does the rest.
            const bool exact = folderBytes.isEmpty() && FileNameBytes::isUtf8(item.name);
            // Once one name on the way down is not UTF-8, the bytes are non-empty and are carried
            // on to everything below it, since the text alone could no longer name those files.
            searchFolder(fd, item.name, folder + FileNameBytes::toText(item.name) + QLatin1Char('/'),
                         exact ? QByteArray() : FileNameBytes::localPath(folder, folderBytes) + item.name + '/');
        }
    }

    // Set after the recursion, which leaves the name of a subfolder here.
    m_currentFolder = folder;
    report(SearchEvent::FolderEntered);

    for (const Listed &item : listed) {
        if (stopRequested())
            return;
        const bool nameIsUtf8 = FileNameBytes::isUtf8(item.name);
        const QString name = FileNameBytes::toText(item.name);
        if (!m_pattern->matches(name))
            continue;
        Entry entry;
        entry.dirFd = fd;
        entry.name = item.name;
        entry.type = item.type;
        entry.path = folder + name;
        if (!folderBytes.isEmpty() || !nameIsUtf8)
            entry.localPath = FileNameBytes::localPath(folder, folderBytes) + item.name;
        m_entry = &entry;
        if (passes(entry)) {
            const bool isFolder = entry.isFolder();
            m_found.append(isFolder ? entry.path + QLatin1Char('/') : entry.path);
            // The index count() - 1 is that of the path just appended, so the append has to come
            // first.
            if (!entry.localPath.isEmpty())
                m_foundLocal.insert(count() - 1, isFolder ? entry.localPath + '/' : entry.localPath);
            report(SearchEvent::FileMatched);
        } else {
            report(SearchEvent::FileSkipped);
        }
        // The entry ends with this pass of the loop; outside it the accessors see null and return
        // empty values.
        m_entry = nullptr;
    }
}

// Each test whose flag is set must pass. Within the attribute test one attribute of the mask is
// enough: a hidden file passes a mask of Hidden and ReadOnly even if it is writable.
bool CFileSearcher::passes(Entry &entry) const
{
    const quint32 flags = m_criteria.flags;
    if (flags & FileSearchCriteria::Attributes) {
        const quint32 mask = m_criteria.attributeMask;
        // Cheapest first: the name, then the kind the listing gave, then the status.
        bool carries = (mask & FileSearchCriteria::Hidden) && entry.name.startsWith('.');
        if (!carries && (mask & FileSearchCriteria::Archive))
            carries = entry.isRegular();
        if (!carries && (mask & FileSearchCriteria::ReadOnly)) {
            // Read-only here means that nobody has write permission: mode 0444 qualifies, 0644
            // does not.
            const struct statx *s = entry.status();
            carries = s && (s->stx_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
        }
        if (!carries)
            return false;
    }
    if (flags & FileSearchCriteria::SizeRange) {
        const qint64 size = entry.size();
        if (size < m_criteria.minimumSize || size > m_criteria.maximumSize)
            return false;
    }
    const quint32 timeFlags = FileSearchCriteria::ModifiedRange | FileSearchCriteria::CreatedRange
        | FileSearchCriteria::AccessedRange;
    if (flags & timeFlags) {
        const struct statx *s = entry.status();
        if (!s)
            return false;
        if ((flags & FileSearchCriteria::ModifiedRange)
            && !inRange(s->stx_mtime, m_criteria.modifiedFrom, m_criteria.modifiedTo))
            return false;
        // A file system that keeps no creation time cannot show one in the range.
        if ((flags & FileSearchCriteria::CreatedRange)
            && (!(s->stx_mask & STATX_BTIME) || !inRange(s->stx_btime, m_criteria.createdFrom, m_criteria.createdTo)))
            return false;
        if ((flags & FileSearchCriteria::AccessedRange)
            && !inRange(s->stx_atime, m_criteria.accessedFrom, m_criteria.accessedTo))
            return false;
    }
    if (flags & FileSearchCriteria::ContainedText) {
        // Only a regular file is read: a device or a pipe could block the search for ever.
        if (!entry.isRegular())
            return false;
        // A value settles the test; nullopt falls through to the search of the file's bytes.
        if (const std::optional<bool> inDocument = foundInDocument(entry))
            return *inDocument;
        if (!m_text->foundInFile(entry.name, entry.dirFd, [this] { report(SearchEvent::TextProgress); }))
            return false;
    }
    return true;
}

std::optional<bool> CFileSearcher::foundInDocument(const Entry &entry) const
{
    if (!m_documents || !m_documents->isAvailable() || !DocumentTextReader::isDocument(entry.path))
        return std::nullopt;
    // O_NONBLOCK keeps the open from waiting if the name leads to a pipe by now; the kind is then
    // checked again on the descriptor itself, not on the name.
    const int fd = ::openat(entry.dirFd, entry.name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false; // a file that cannot be opened does not match
    struct stat info;
    DocumentTextReader::Outcome outcome = DocumentTextReader::Outcome::Unreadable;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        report(SearchEvent::DocumentRead);
        outcome = m_documents->search(fd, *m_text, [this] { return stopRequested(); });
    }
    ::close(fd);
    switch (outcome) {
    case DocumentTextReader::Outcome::Found: return true;
    case DocumentTextReader::Outcome::NotFound: return false;
    case DocumentTextReader::Outcome::Unreadable: break;
    }
    return std::nullopt;
}

// Runs the callback directly, so the walk waits until it returns.
void CFileSearcher::report(SearchEvent event) const
{
    if (m_callback)
        m_callback(*this, event);
}
