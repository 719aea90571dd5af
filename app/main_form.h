// TForm1: the program's one window and its four commands.
//
// The form holds all of the program's data in its controls: the text in
// Memo1, the words in text order in ListBox1, the ordered words in ListBox2.
// Each handler reads the controls, calls the word or loading code, and writes
// the controls; no command clears a list. Beside each ordered word, ListBox2
// keeps how many times its key stood in the word list when "Ordina " made it. Failures are not
// caught here: they travel to the application's error box and the program goes on.
#pragma once

#include "components/forms.h"

class TForm1 : public components::TForm {
 public:
  TForm1();

  components::TMainMenu MainMenu1;
  components::TMenuItem File1;
  components::TMenuItem Apri1;
  components::TMenuItem Esci1;
  components::TMemo Memo1;
  components::TButton Isola;
  components::TListBox ListBox1;
  components::TButton Ordina;
  components::TListBox ListBox2;
  components::TOpenDialog OpenDialog1;

  // "Apri...": loads a text file chosen in the file dialog into Memo1.
  void Apri1Click(components::TObject* Sender);
  // "Esci": ends the program at once with exit code 0.
  void Esci1Click(components::TObject* Sender);
  // "Isola parole": appends the words of five or more bytes of Memo1 to ListBox1.
  void IsolaClick(components::TObject* Sender);
  // "Ordina ": appends the words of ListBox1 to ListBox2, in alphabetical order
  // ignoring case, each key once.
  void OrdinaClick(components::TObject* Sender);
  // The file named on the command line: loaded as "Apri..." loads the file
  // chosen, as one command, once the window is shown and the event loop runs.
  void OpenAtStart(const std::string& path);
  // A file dropped on Memo1: loaded as "Apri..." loads the file it is given.
  void Memo1DropFile(components::TObject* Sender, const std::string& path);
  // "Mostra nel testo" on the current item of either list, the sender: selects
  // in Memo1 the next place where the item's word stands as a whole word,
  // ignoring case as "Ordina " does, after the selection and round past the
  // end to the first. The focus stays in the list. When the word is nowhere
  // in the text, an information box says so and nothing changes.
  void ListBoxShowInText(components::TObject* Sender);

 private:
  void LoadFile(const std::string& path);
};
