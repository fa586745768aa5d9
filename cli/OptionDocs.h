// The manual page, the bash completion and the README's table of options as
// the option table (OptionTable.h) gives them: mgx-option-docs writes them
// at build time, and the tests compare what is there with them.
#pragma once

#include <optional>
#include <string>

// The manual page from its template (data/man/mitgliederexport-cli.1.in):
// synopsis, options and version filled in; nothing when the template lacks
// one of its placeholders.
std::optional<std::string> ManualPage(const std::string& Template, const std::string& Version);

// The bash completion from its template
// (data/bash-completion/mitgliederexport-cli.in), the lists of options filled
// in; nothing when the template lacks one of its placeholders.
std::optional<std::string> CompletionScript(const std::string& Template);

// The README's synopsis and table of options, in Markdown: what stands
// between its two marker comments.
std::string ReadmeBlock();
