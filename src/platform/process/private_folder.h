#pragma once

#include "common/error.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace harklog::process {

// A folder only this user can enter (mode 0700), made with a fresh random name
// under the temporary folder and removed with everything in it when the owner
// goes. The temporary folder is shared by every user of the machine, so files
// of a run never sit in it directly.
class PrivateFolder {
public:
    // Absent when no folder could be made.
    static std::optional<PrivateFolder> create(const QString &prefix);

    PrivateFolder(PrivateFolder &&other) noexcept;
    PrivateFolder &operator=(PrivateFolder &&other) noexcept;
    PrivateFolder(const PrivateFolder &) = delete;
    PrivateFolder &operator=(const PrivateFolder &) = delete;
    ~PrivateFolder();

    const QString &path() const { return m_path; }
    QString filePath(const QString &name) const;

    // Creates `name` in the folder exclusively (never opening an existing file
    // or following a link), mode 0600, holding `bytes`.
    Result<void> createFile(const QString &name, const QByteArray &bytes) const;

    // Removes the folder now; later calls do nothing.
    void remove();

private:
    explicit PrivateFolder(QString path) : m_path(std::move(path)) {}
    QString m_path;
};

} // namespace harklog::process
