#include "windowtexts.h"

#include "combination/incompletefile.h"
#include "combination/outputerror.h"

namespace windowrules {

std::string stoppedText(const combination::RunResult& result)
{
    const combination::IncompleteFileText text = combination::describeIncompleteFile(result);
    return "Generování zastaveno. " + text.state + "\n" + text.completion;
}

std::string interruptionReport(const combination::RunResult& result)
{
    const combination::IncompleteFileText text = combination::describeIncompleteFile(result);
    return "kombinace: Přerušeno. " + text.state + "\nkombinace: " + text.completion + "\n";
}

ErrorReportText errorReportText(const std::exception& error)
{
    ErrorReportText text{error.what(), std::string()};
    if (text.message.empty() || text.message.back() != '.')
        text.message += '.';
    if (const auto* outputError = dynamic_cast<const combination::OutputError*>(&error))
        text.details = outputError->pathText() + "\n" + outputError->reason();
    return text;
}

} // namespace windowrules
