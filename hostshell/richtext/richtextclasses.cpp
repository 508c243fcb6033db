#include "richtextclasses.h"

#include "typeelement.h"
#include "uirichtextedit.h"

namespace richtext {

void registerRichTextClasses()
{
    // Once per process; the toolkit keeps the first registration of a name.
    static const TypeElement<UIControlCreator> richTextEdit(L"UIRichTextEdit",
                                                            &UIRichTextEdit::creatorOfUIRichTextEdit);
}

} // namespace richtext
