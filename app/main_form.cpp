/*
 * Builds the window and carries out its commands, which pass data from control to control: a file
 * fills the memo, isolating reads the memo into the first list, ordering reads that list into the
 * second, and showing an item leads from a list back to the memo. Isolating, ordering and long
 * searches run through RunInBackground and write to local variables; the controls change only
 * after that call has returned.
 */
#include "app/main_form.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>

#include "app/first_folder.h"
#include "pacing/cores.h"
#include "text_editing/byte_span.h"
#include "text_loading/text_file.h"
#include "words/word_lists.h"
#include "words/word_search.h"

using components::TObject;

// Members are built in the order the class declares them, not the order written here, so MainMenu1
// must stay declared before File1, and File1 before its two entries.
TForm1::TForm1()
    : MainMenu1(*this),
      File1(MainMenu1, "File"),
      Apri1(File1, "Apri..."),
      Esci1(File1, "Esci"),
      Memo1(*this),
      Isola(*this, "Isola parole"),
      ListBox1(*this),
      Ordina(*this, "Ordina "),  // the trailing blank is part of the caption
      ListBox2(*this),
      OpenDialog1(*this) {
  SetCaption("Lettura e ordinamento di parole in ordine alfabetico");
  SetBounds(192, 114, 623, 335);
  Memo1.SetBounds(16, 16, 297, 305);
  Isola.SetBounds(344, 32, 105, 33);
  ListBox1.SetBounds(336, 88, 121, 233);
  Ordina.SetBounds(488, 32, 105, 33);
  ListBox2.SetBounds(480, 88, 121, 233);
  SetTabOrder({&Memo1, &Isola, &ListBox1, &Ordina, &ListBox2});
  SetIcon(":/icons/parole.png");
  Memo1.SetAccessibleName("Testo");
  ListBox1.SetAccessibleName("Parole");
  ListBox2.SetAccessibleName("Parole in ordine alfabetico");
  ListBox2.SetCounted(true);

  // The handlers hold `this`, so the form must stay at the address where it was built.
  Apri1.OnClick = [this](TObject* sender) { Apri1Click(sender); };
  Esci1.OnClick = [this](TObject* sender) { Esci1Click(sender); };
  Isola.OnClick = [this](TObject* sender) { IsolaClick(sender); };
  Ordina.OnClick = [this](TObject* sender) { OrdinaClick(sender); };
  Memo1.OnDropFile = [this](TObject* sender, const std::string& path) {
    Memo1DropFile(sender, path);
  };
  ListBox1.OnShowInText = [this](TObject* sender) { ListBoxShowInText(sender); };
  ListBox2.OnShowInText = [this](TObject* sender) { ListBoxShowInText(sender); };
}

void TForm1::Apri1Click(TObject* /*Sender*/) {
  OpenDialog1.InitialDir = app::FirstFolder(
      text_loading::FolderOf(components::Application->ExeName()), app::HomeFolder());
  if (!OpenDialog1.Execute() || OpenDialog1.FileName.empty()) return;
  LoadFile(OpenDialog1.FileName);
}

void TForm1::OpenAtStart(const std::string& path) {
  // The path is captured by value because the load may run after this call has returned.
  RunWhenShown([this, path] {
    LoadFile(path);
    // The tests that start the program itself, as a desktop's launcher does,
    // read what it loaded here: PAROLE_TEST_LOADED_TEXT names a file, which
    // gets the memo's text, and the program ends. Nothing else sets it.
    if (const char* report = std::getenv("PAROLE_TEST_LOADED_TEXT")) {
      const std::string part = std::string(report) + ".part";
      // The temporary stream is closed at the end of this statement, so the bytes are written out
      // before the rename.
      std::ofstream(part, std::ios::binary) << Memo1.Text();
      std::rename(part.c_str(), report);  // whole or not at all
      Close();
    }
  });
}

void TForm1::Memo1DropFile(TObject* /*Sender*/, const std::string& path) { LoadFile(path); }

void TForm1::LoadFile(const std::string& path) {
  // The whole file is read, and its lines indexed, before the memo changes: a
  // failure or "Annulla" leaves it as it was.
  Memo1.SetTextInBackground("Caricamento del testo...", text_loading::kLoadSteps,
                            [&](std::atomic<std::size_t>& done, std::stop_token stop) {
                              return text_loading::LoadIndexedTextFile(path, {stop, &done});
                            });
}

void TForm1::Esci1Click(TObject* /*Sender*/) { components::Halt(0); }

void TForm1::IsolaClick(TObject* /*Sender*/) {
  // A view, not a copy: the work reads the memo's own bytes, so the memo must not change until it
  // ends.
  const std::string_view text = Memo1.Text();
  containers::PackedStrings found;
  auto isolate = [&](std::atomic<std::size_t>& done) {
    words::IsolateWordsWithProgress(text, pacing::Cores(), done, found);
  };
  components::RunInBackground("Isolamento delle parole...", text.size(), /*cancellable=*/false,
                              isolate);
  ListBox1.AddItems(std::move(found));
}

void TForm1::OrdinaClick(TObject* /*Sender*/) {
  // Both lists are read by reference. Passing what ListBox2 already holds keeps a second press
  // from adding the same keys again.
  const containers::PackedStrings& word_list = ListBox1.Items();
  const containers::PackedStrings& ordered = ListBox2.Items();
  words::OrderedWords more;
  auto order = [&](std::atomic<std::size_t>& done) {
    more = words::OrderWordsWithProgress(word_list, ordered, pacing::Cores(), done);
  };
  components::RunInBackground("Ordinamento delle parole...",
                              words::OrderingProgressTotal(word_list, ordered),
                              /*cancellable=*/false, order);
  // New words go below the earlier ones, which are not reordered: a later "barca" stands after
  // "Notte".
  ListBox2.AddItems(std::move(more.words), std::move(more.counts));
}

void TForm1::ListBoxShowInText(TObject* Sender) {
  // A cast to a reference throws std::bad_cast if the sender is not a list box.
  const auto& list = dynamic_cast<const components::TListBox&>(*Sender);
  // Tested before the conversion to std::size_t, which would turn -1 into a huge index.
  if (list.ItemIndex() < 0) return;
  const std::string_view word = list.Items()[static_cast<std::size_t>(list.ItemIndex())];
  const text_editing::ByteSpan text = Memo1.TextPieces();
  // From the end of the selection on, round past the end of the text.
  const std::size_t from = Memo1.SelStart() + Memo1.SelLength();
  std::size_t found = words::kNotFound;
  if (!words::SearchShowsProgress(text.size())) {
    // In "parola parola" with the first word selected, `from` is 0 + 6 = 6 and the match starts at
    // 7.
    found = words::FindNextWholeWord(text.head, text.tail, word, from);
  } else {
    auto search = [&](std::atomic<std::size_t>& done, std::stop_token stop) {
      found = words::FindNextWholeWordInPieces(text.head, text.tail, word, from, done, stop);
    };
    // A cancelled search ends without a message, since it has not shown that the word is missing.
    if (!components::RunInBackground("Ricerca nel testo...", text.size(), /*cancellable=*/true,
                                     search)) {
      return;
    }
  }
  if (found == words::kNotFound) {
    components::Application->ShowMessage("Parola non trovata nel testo.");
    return;
  }
  Memo1.Select(found, word.size());
}
