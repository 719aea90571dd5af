#include "components/button.h"

#include <QPushButton>

#include "components/dispatch.h"
#include "components/windows1252_text.h"

namespace components {

TButton::TButton(TForm& owner, std::string_view caption)
    : TControl(new QPushButton(DecodeWindows1252(caption), owner.Client())) {
  QObject::connect(static_cast<QPushButton*>(widget_), &QPushButton::clicked,
                   [this] { Dispatch(OnClick, this); });
}

std::string TButton::Caption() const {
  return EncodeWindows1252(static_cast<QPushButton*>(widget_)->text());
}

void TButton::Click() { static_cast<QPushButton*>(widget_)->click(); }

}  // namespace components
