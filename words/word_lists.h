// Word lists: cutting a text into words and putting words in alphabetical
// order. The chief header of words/: it brings in the public parts.
//
//   word_rules.h   what a word and its key are (kMinWordLength, IsSeparator,
//                  WordKey, CompareKeys, NotInList)
//   isolation.h    cutting a text into words, on one core or several
//   ordering.h     putting words in order (OrderedWords, WordOrderer,
//                  OrderWords)
//   word_search.h  finding a listed word in a text as a whole word
//
// Texts and words are byte strings in Windows-1252; nothing here converts,
// allocates per word or knows about windows. Every byte value is legal
// input, NUL and bytes from 0x80 up included. words/internal/ holds the
// machinery behind them, for words/ and its tests, benchmarks and fuzzers
// alone.
#pragma once

#include "words/isolation.h"
#include "words/ordering.h"
#include "words/word_rules.h"
#include "words/word_search.h"
