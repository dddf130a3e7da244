#pragma once
// Digests of a package file, read in chunks so that no package is ever held in memory whole.
#include <QString>

namespace kes::update {

struct FileDigests {
    QString md5;    // lower-case hex; empty when the file cannot be read
    QString sha256; // lower-case hex when asked for; empty otherwise or on a read failure
};

FileDigests fileDigests(const QString& path, bool withSha256);

} // namespace kes::update
