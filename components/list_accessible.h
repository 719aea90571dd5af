// What screen readers are told of a list view: a list whose children are
// list items, named by their exact text (its first thousand characters and
// "…" for a longer one), one per row, and described by their count in a list
// that counts ("12 volte").
//
// A list holds millions of rows, so an item's interface is made only when a
// screen reader asks for that row, and only a bounded number are kept.
#pragma once

namespace components {

// Makes Qt ask here for the interfaces of every ListView; once is enough.
void InstallListAccessibility();

}  // namespace components
