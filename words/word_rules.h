// The rules of a word and of its key, over Windows-1252 byte strings.
//
// A word is a maximal run of bytes that are neither the blank (0x20) nor a
// separator (IsSeparator); words shorter than kMinWordLength are not listed.
// A word's key is the word with "a" to "z" turned into capitals; every other
// byte, accented letters and those from 0x80 up included, is unchanged. Keys
// compare byte by byte as unsigned values, and a key that is the beginning
// of another comes first. Every byte value is legal, NUL included.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "containers/packed_strings.h"

namespace words {

using containers::PackedStrings;

// Words shorter than this are not listed.
inline constexpr std::size_t kMinWordLength = 5;

// True for the separators: LF, CR, ! " $ % ' ( ) * + , - . / the digits,
// : ; ? and 0x92 (the right single quotation mark of Windows-1252). False for
// every other byte, the blank included (the scan tests the blank on its own).
// Tab, # & < = > @ [ \ ] ^ _ ` { | } ~, 0x91, 0x93, 0x94 and accented letters
// are word bytes.
bool IsSeparator(unsigned char byte);

// The word with "a" to "z" in capitals.
std::string WordKey(std::string_view word);

// <0, 0 or >0 as the key of `a` sorts before, with or after the key of `b`.
// Computes no key: folds as it compares.
int CompareKeys(std::string_view a, std::string_view b);

// True when no item of `list` has the same key as `word`. Scans the list:
// meant for single questions, not for use in a loop over a long list.
bool NotInList(std::string_view word, const PackedStrings& list);

}  // namespace words
