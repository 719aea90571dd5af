#include "app/main_form.h"

#include "text_loading/text_file.h"
#include "words/word_lists.h"

using components::TObject;

namespace {
// Pieces of long work, each some 10 to 20 ms, between which the window paints.
constexpr std::size_t kIsolaPieceBytes = 4 << 20;
constexpr std::size_t kOrdinaPieceWords = 256 * 1024;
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

  Apri1.OnClick = [this](TObject* sender) { Apri1Click(sender); };
  Esci1.OnClick = [this](TObject* sender) { Esci1Click(sender); };
  Isola.OnClick = [this](TObject* sender) { IsolaClick(sender); };
  Ordina.OnClick = [this](TObject* sender) { OrdinaClick(sender); };
  Memo1.OnDropFile = [this](TObject* sender, const std::string& path) {
    Memo1DropFile(sender, path);
  };
}

void TForm1::Apri1Click(TObject* /*Sender*/) {
  OpenDialog1.InitialDir = text_loading::FolderOf(components::Application->ExeName());
  if (!OpenDialog1.Execute() || OpenDialog1.FileName.empty()) return;
  LoadFile(OpenDialog1.FileName);
}

void TForm1::Memo1DropFile(TObject* /*Sender*/, const std::string& path) { LoadFile(path); }

void TForm1::LoadFile(const std::string& path) {
  // The whole file is read before the memo changes: a failure leaves it as it was.
  Memo1.SetTextInPieces(text_loading::LoadTextFile(path), "Caricamento del testo...");
}

void TForm1::Esci1Click(TObject* /*Sender*/) { components::Halt(0); }

void TForm1::IsolaClick(TObject* /*Sender*/) {
  const std::string& text = Memo1.Text();
  containers::PackedStrings found;
  components::RunInPieces(
      "Isolamento delle parole...", text.size(), /*cancellable=*/false, [&](std::size_t done) {
        return words::IsolateWordsPiece(text, done, kIsolaPieceBytes, found);
      });
  ListBox1.AddItems(std::move(found));
}

void TForm1::OrdinaClick(TObject* /*Sender*/) {
  const containers::PackedStrings& word_list = ListBox1.Items();
  words::WordOrderer orderer(ListBox2.Items());
  components::RunInPieces(
      "Ordinamento delle parole...", word_list.size(), /*cancellable=*/false,
      [&](std::size_t done) { return orderer.Add(word_list, done, kOrdinaPieceWords); });
  ListBox2.AddItems(orderer.Finish());
}
