// Placeholder until the real targets exist: a printer that is never ready.
#include "printer/port.hpp"

namespace {
class AbsentPort final : public PrinterPort {
public:
    uint8_t read_printer_status() override { return 0; }
    uint8_t print_byte(uint8_t) override { return 0; }
};
}  // namespace

std::unique_ptr<PrinterPort> make_printer_port(const std::string&) { return std::make_unique<AbsentPort>(); }
