// TButton: a push button with a fixed caption that raises OnClick.
#pragma once

#include <string>
#include <string_view>

#include "components/form.h"

namespace components {

class TButton : public TControl {
 public:
  TButton(TForm& owner, std::string_view caption);
  std::string Caption() const;
  void Click();  // as a press by the user, failures included
  TNotifyEvent OnClick;
};

}  // namespace components
