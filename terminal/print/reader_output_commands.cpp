/*
 * Connects the host's output commands to the reader's command table. Each code gets a handler that
 * wraps the calling reader in a ReaderIo and hands it to OutputCommands::Run, which reads from and
 * replies to the host through it.
 */
#include "terminal/print/reader_output_commands.h"

#include "terminal/session/reader/imp_thread.h"

namespace terminal {
namespace {

// The reader as a command's stream and reply path.
class ReaderIo final : public CommandIo {
 public:
  explicit ReaderIo(session::TImpThread& reader) : reader_(reader) {}
  std::uint8_t ReadByte() override { return reader_.ReadByte(); }
  std::uint8_t ReadText(std::string_view terminators, std::string& text,
                        std::size_t maxLength) override {
    return reader_.ReadText(terminators, text, maxLength);
  }
  void Send(std::string_view bytes) override { reader_.SendToHost(bytes); }

 private:
  session::TImpThread& reader_;
};

}  // namespace

void RegisterOutputCommands(session::CommandTable& table, OutputCommands& commands) {
  // The handler captures `code` by value, because the loop variable is gone by the time a command
  // arrives.
  for (const std::uint8_t code : OutputCommands::kCodes)
    table.Register(code, session::CommandMode::ExtendedOnly,
                   [&commands, code](session::TImpThread& reader) {
                     ReaderIo io(reader);
                     commands.Run(code, io);
                   });
}

}  // namespace terminal
