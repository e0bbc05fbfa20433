/*
 * Filters log events, turns each into one line and hands it through spdlog to a terminal stream or
 * a callback. An event goes to the installed logger, or to a fallback built on first need while
 * none is installed. The logger asks its filter first, builds the text only for events that pass,
 * and leaves time, level and line ending to the formatter. The installed logger sits in an atomic
 * shared pointer, so it can be replaced while other threads log.
 */
#include "core/log/logger.hpp"

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "core/log/line.hpp"

namespace wenlo::log {

namespace {

// Indexed by Level, like kSpdLevels below, so both must keep the enum's order; padding to five
// characters lines up the text that follows.
constexpr std::string_view kLevelNames[] = {"TRACE", "DEBUG", " INFO", " WARN", "ERROR", "  OFF"};
constexpr spdlog::level::level_enum kSpdLevels[] = {spdlog::level::trace, spdlog::level::debug, spdlog::level::info,
                                                    spdlog::level::warn,  spdlog::level::err,   spdlog::level::off};

// spdlog's own names are lower case and say "warning"; ours are those of the
// other programs of the system.
class LevelFlag final : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
    // A level absent from the table, such as spdlog's critical, is shown as ERROR.
    std::string_view name = "ERROR";
    for (std::size_t i = 0; i < std::size(kSpdLevels); ++i) {
      if (kSpdLevels[i] == msg.level) name = kLevelNames[i];
    }
    dest.append(name.data(), name.data() + name.size());
  }
  std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<LevelFlag>(); }
};

std::unique_ptr<spdlog::formatter> line_formatter(std::string eol) {
  auto f = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::utc, std::move(eol));
  // The flag must be added before the pattern is set, because setting the pattern is what resolves
  // `%*`. `%^` and `%$` bound the part a colour sink colours, here the level alone.
  f->add_flag<LevelFlag>('*').set_pattern("%Y-%m-%dT%H:%M:%S.%fZ %^%*%$ %v");
  return f;
}

class CallbackSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit CallbackSink(LineSink sink) : sink_(std::move(sink)) {}

 protected:
  // base_sink holds its mutex around this call, so lines reach the callback one at a time, and the
  // callback must not log to the same logger, which would wait on that mutex.
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t buf;
    formatter_->format(msg, buf);
    sink_(std::string_view(buf.data(), buf.size()));
  }
  void flush_() override {}

 private:
  LineSink sink_;
};

spdlog::sink_ptr terminal_sink(const Settings& settings) {
  auto mode = settings.colour ? spdlog::color_mode::always : spdlog::color_mode::never;
  if (settings.output == Output::Stdout) return std::make_shared<spdlog::sinks::stdout_color_sink_mt>(mode);
  return std::make_shared<spdlog::sinks::stderr_color_sink_mt>(mode);
}

std::optional<std::string> environment(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

std::atomic<std::shared_ptr<Logger>>& installed() {
  static std::atomic<std::shared_ptr<Logger>> logger;
  return logger;
}

// The environment is read once, at the first event or check that finds no logger installed; later
// changes to it have no effect here.
const Logger& fallback() {
  static const Logger logger(settings_from_environment(Level::Warn));
  return logger;
}

}  // namespace

struct Logger::Impl {
  Filter filter;
  spdlog::logger out;

  Impl(Filter f, spdlog::sink_ptr sink, std::string eol) : filter(std::move(f)), out("wenlo", std::move(sink)) {
    out.set_formatter(line_formatter(std::move(eol)));
    out.set_level(spdlog::level::trace);  // the filter has decided already
    // Each written event is flushed at once, so the last lines before a crash don't stay in a
    // buffer.
    out.flush_on(spdlog::level::trace);
  }
};

bool is_terminal(Output output) { return ::isatty(output == Output::Stdout ? STDOUT_FILENO : STDERR_FILENO) == 1; }

Settings settings_from_environment(Level program_default, Output output, const TerminalCheck& terminal) {
  auto no_colour = environment(kNoColourVariable);
  return Settings{Filter::from_text_or(environment(kFilterVariable), program_default),
                  (!no_colour || no_colour->empty()) && terminal(output), output};
}

Logger::Logger(const Settings& settings)
    : impl_(std::make_unique<Impl>(settings.filter, terminal_sink(settings), "\n")) {}

Logger::Logger(Filter filter, LineSink sink)
    : impl_(std::make_unique<Impl>(std::move(filter), std::make_shared<CallbackSink>(std::move(sink)), "")) {}

Logger::~Logger() = default;

bool Logger::enabled(Level level, std::string_view target) const { return impl_->filter.allows(level, target); }

void Logger::write(Level level, std::string_view target, std::string_view message, Fields fields,
                   std::source_location where) const {
  if (!enabled(level, target)) return;
  std::string text = event_text(target, Origin{where.file_name(), where.line()}, message, fields);
  // Passed as a string view, the text is logged as it stands: braces in a message are not taken
  // for format placeholders.
  impl_->out.log(kSpdLevels[static_cast<std::size_t>(level)], spdlog::string_view_t(text.data(), text.size()));
}

std::shared_ptr<Logger> install_logger(std::shared_ptr<Logger> logger) {
  return installed().exchange(std::move(logger));
}

void install_logging(Level program_default, Output output) {
  install_logger(std::make_shared<Logger>(settings_from_environment(program_default, output)));
}

bool enabled(Level level, std::string_view target) {
  // The loaded pointer keeps this logger alive until the call ends, even if another thread
  // installs a new one meanwhile.
  if (auto logger = installed().load()) return logger->enabled(level, target);
  return fallback().enabled(level, target);
}

void event(Level level, std::string_view target, std::string_view message, Fields fields, std::source_location where) {
  if (auto logger = installed().load()) return logger->write(level, target, message, fields, where);
  fallback().write(level, target, message, fields, where);
}

}  // namespace wenlo::log
