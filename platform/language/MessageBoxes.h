#pragma once
#include <QString>

namespace qz::language {

// One message box as an export asks for it: the arguments as passed and the texts to show.
struct MessageBoxRequest {
    const char* exportName = "";
    QString message;     // as passed
    QString messageText; // shown
    QString caption;     // as passed
    QString captionText; // shown
    int flags = 0;       // Windows message-box flags
};

// Shows a modal box and returns the Windows code of the pressed button (1 OK, 2 Cancel,
// 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No). Flags: the low nibble chooses the buttons
// (0 OK, 1 OK Cancel, 2 Abort Retry Ignore, 3 Yes No Cancel, 4 Yes No, 5 Retry Cancel), 16, 32,
// 48 and 64 the critical, question, warning and information icons, 256 and 512 make the second
// and third button the default. Escape or closing the box gives Cancel where the box has it,
// else No, else OK, else Abort.
//
// Scripted mode for headless runs: when the environment variable QZ_MESSAGEBOX_SCRIPT names a
// folder, no box is shown. The answer is the first line of <folder>/answers, which is removed
// from the file: a button name (OK, Cancel, Abort, Retry, Ignore, Yes, No, any case), a
// button code, or "Escape". A blank line, an empty or missing file gives the default button;
// a button the box lacks counts as Escape. Every box is appended to <folder>/shown.jsonl as
// one JSON object: export, message, messageText, caption, captionText, flags, buttons (names in
// order), icon (None, Critical, Question, Warning, Information), answer (the returned code)
// and scripted (the answer line used, or null).
int showMessageBox(const MessageBoxRequest& request);

} // namespace qz::language
