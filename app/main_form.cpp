#include "app/main_form.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <string_view>
#include <utility>

#include "components/text_box.h"
#include "pacing/cores.h"
#include "text_loading/text_file.h"
#include "words/word_lists.h"
#include "words/word_search.h"

using components::TObject;

namespace {
// The commands' long work runs on a thread of its own (RunInBackground): the
// ordering's last step, a sort, cannot be cut into short pieces. These pieces
// only say how often the progress dialog moves; the ordering's are large, as
// each starts the threads that tally its words anew.
constexpr std::size_t kIsolaPieceBytes = 4 << 20;
constexpr std::size_t kOrdinaPieceWords = 1 << 20;
// A text up to this size is searched on the window's thread, in well under
// a millisecond; a longer one on a thread of its own, so that the window
// never stops answering, in pieces that move the progress dialog.
constexpr std::size_t kSearchInlineBytes = 4 << 20;
constexpr std::size_t kSearchPieceBytes = 16 << 20;
}  // namespace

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
  OpenDialog1.InitialDir = text_loading::FolderOf(components::Application->ExeName());
  if (!OpenDialog1.Execute() || OpenDialog1.FileName.empty()) return;
  LoadFile(OpenDialog1.FileName);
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
  const std::string_view text = Memo1.Text();
  containers::PackedStrings found;
  // A thread for each core, all scanning at once, as far as the text's size
  // makes it pay.
  const std::size_t pieces = words::IsolationPieces(text.size(), pacing::Cores());
  auto isolate = [&](std::atomic<std::size_t>& done) {
    words::IsolateWordsInPieces(text, words::CutPositions(text, pieces), kIsolaPieceBytes, done,
                                found);
  };
  components::RunInBackground("Isolamento delle parole...", text.size(), /*cancellable=*/false,
                              isolate);
  ListBox1.AddItems(std::move(found));
}

void TForm1::OrdinaClick(TObject* /*Sender*/) {
  const containers::PackedStrings& word_list = ListBox1.Items();
  const containers::PackedStrings& ordered = ListBox2.Items();
  words::OrderedWords more;
  // The keys are split in one part for each core.
  const std::size_t cores = pacing::Cores();
  // Progress counts the ordered list's words taken in, then the word list's,
  // then the word list's once more for the sort.
  auto order = [&](std::atomic<std::size_t>& done) {
    words::WordOrderer orderer(ordered, cores);
    done = ordered.size();
    for (std::size_t at = 0; at < word_list.size(); done = ordered.size() + at) {
      at = orderer.Add(word_list, at, kOrdinaPieceWords);
    }
    more = orderer.Finish();
  };
  components::RunInBackground("Ordinamento delle parole...", ordered.size() + 2 * word_list.size(),
                              /*cancellable=*/false, order);
  ListBox2.AddItems(std::move(more.words), std::move(more.counts));
}

void TForm1::ListBoxShowInText(TObject* Sender) {
  const auto& list = dynamic_cast<const components::TListBox&>(*Sender);
  if (list.ItemIndex() < 0) return;
  const std::string_view word = list.Items()[static_cast<std::size_t>(list.ItemIndex())];
  components::TextBox& box = *Memo1.Editor();
  // The box's bytes where they lie, on either side of its gap.
  const text_editing::ByteSpan text = box.Document().All();
  const std::size_t from = std::max(box.Anchor(), box.Caret());
  std::size_t found = words::kNotFound;
  if (text.size() <= kSearchInlineBytes) {
    found = words::FindNextWholeWord(text.head, text.tail, word, from);
  } else {
    // From the selection to the end, then from the start up to it.
    auto search = [&](std::atomic<std::size_t>& done, std::stop_token stop) {
      for (const auto& [begin, end] :
           {std::pair{from, text.size()}, std::pair{std::size_t{0}, from}}) {
        for (std::size_t at = begin;
             at < end && found == words::kNotFound && !stop.stop_requested();
             at += kSearchPieceBytes) {
          found = words::FindWholeWord(text.head, text.tail, word, at,
                                       std::min(end, at + kSearchPieceBytes));
          done += kSearchPieceBytes;
        }
      }
    };
    if (!components::RunInBackground("Ricerca nel testo...", text.size(), /*cancellable=*/true,
                                     search)) {
      return;
    }
  }
  if (found == words::kNotFound) {
    components::Application->ShowMessage("Parola non trovata nel testo.");
    return;
  }
  box.SetSelection(found, found + word.size());
}
