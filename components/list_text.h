// The texts of a list's items, worked on as the packed Windows-1252 bytes
// they are kept in: what a row shows, type-to-find, and the whole list as one
// text for the clipboard. None of this needs a widget.
//
// Every byte has its character (see windows1252_text.h), so nothing here
// loses a byte: only MarkControls changes characters, and only for the eye.
#pragma once

#include <QString>
#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "containers/packed_strings.h"

namespace components {

// A text as a row shows it: each control character (C0, DEL, and the C1
// characters the code page leaves undefined) replaced by a visible mark, a
// tab by "→" and every other by "▯". Neither mark is a character of the code
// page, so neither can stand for itself.
QString MarkControls(QString text);
bool IsControlMark(QChar c);

// "…", which ends a text cut short.
inline constexpr char16_t kEllipsis = u'\u2026';

// The first `max_chars` characters of an item, decoded: what a row, a
// tooltip or a screen reader is given of a word that may be megabytes long.
// The whole item when it is no longer.
QString DecodePrefix(std::string_view item, std::size_t max_chars);
// The same with "…" after it when the item was longer; an item of at most
// `max_chars` characters comes back whole, with no mark.
QString DecodeCut(std::string_view item, std::size_t max_chars);
// An item as a tooltip shows it: marked as a row marks it (MarkControls), in
// lines of `line_chars` characters, at most `max_lines` of them, the last
// ending in "…" when the item goes on beyond them. An item that fits in one
// line comes back as it is.
QString TooltipLines(std::string_view item, std::size_t line_chars, std::size_t max_lines);

// The character a byte's character folds to for a search that ignores case,
// by Qt's simple case folding (the folding of QString::startsWith with
// Qt::CaseInsensitive): "À" and "à" both give "à", "Š" and "š" give "š",
// "µ" gives the Greek "μ".
char16_t FoldedCharOf(unsigned char byte);

// The first item, from `start` on and wrapping round past the end, that
// starts with `prefix` ignoring case as Qt does, or -1 (also for an empty
// prefix). Reads the bytes; decodes nothing.
std::ptrdiff_t FindItemStartingWith(const containers::PackedStrings& items, QStringView prefix,
                                    std::size_t start);

// The length of the items from `first` to `last` as lines of text: each item
// then a line feed.
std::size_t LinesLength(const containers::PackedStrings& items, std::size_t first,
                        std::size_t last);
// Writes the items from `first` to `last`, each decoded and followed by a line
// feed, at `out`, which has room for LinesLength; answers the end written.
QChar* WriteLines(const containers::PackedStrings& items, std::size_t first, std::size_t last,
                  QChar* out);

// How often a word occurs, as a person reads it: "1 volta", "12 volte"; empty
// for 0, which stands for a count not known.
QString CountText(std::uint32_t count);

// The same with counts, for a spreadsheet's two columns: each item, a tab,
// its count in decimal digits (nothing for 0), a line feed. `counts` has one
// count for each item.
std::size_t CountedLinesLength(const containers::PackedStrings& items, const std::uint32_t* counts,
                               std::size_t first, std::size_t last);
QChar* WriteCountedLines(const containers::PackedStrings& items, const std::uint32_t* counts,
                         std::size_t first, std::size_t last, QChar* out);

}  // namespace components
