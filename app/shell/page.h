#pragma once
// The pages of the signed-in frame, by the place each has in it.
#include <QObject>

namespace kes {
namespace page_meta {
Q_NAMESPACE

enum class Page { Home, Lines, Purchase, Invite, Notices, Settings };
Q_ENUM_NS(Page)

inline constexpr int kPageCount = 6;
} // namespace page_meta

using page_meta::kPageCount;
using page_meta::Page;

} // namespace kes
