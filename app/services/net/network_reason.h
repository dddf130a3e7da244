#pragma once
// A failed transfer's reason in the user's words: a few fixed texts instead of Qt's English
// error strings, for messages that name what went wrong.
#include <QNetworkReply>
#include <QString>

namespace kes::net {

QString networkReason(QNetworkReply::NetworkError e);

// A local file that could not be opened or written.
inline const QString kFileNotWritable = QStringLiteral("本地文件不可写");

} // namespace kes::net
