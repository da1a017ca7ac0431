#include "process/run_events.hpp"

namespace process {

common::json::Value process_status_to_json(const ProcessStatus& status) {
    common::json::Value v = common::json::Value::object();
    v["kind"] = std::string(kind_name(status.kind));
    v["active"] = status.active;
    v["message"] = status.message;
    v["done"] = status.done ? common::json::Value(*status.done) : common::json::Value(nullptr);
    v["total"] = status.total ? common::json::Value(*status.total) : common::json::Value(nullptr);
    v["failed"] = status.failed;
    return v;
}

void append_log_lines_json(std::string& out, std::span<const LogLine> lines) {
    // The lines of a batch mostly share their source: the start of their object, {"source":<source>,"text":,
    // is written once and then copied from where it was written.
    const LogLine* head_line = nullptr;
    std::size_t head_at = 0, head_size = 0;
    out += '[';
    for (const auto& line : lines) {
        if (&line != &lines.front()) out += ',';
        if (head_line != nullptr && same_source(line.source, head_line->source)) {
            out.append(out, head_at, head_size);
        } else {
            head_line = &line;
            head_at = out.size();
            out += "{\"source\":";
            common::json::append_string(out, line.source);
            out += ",\"text\":";
            head_size = out.size() - head_at;
        }
        common::json::append_string(out, line.text);
        out += '}';
    }
    out += ']';
}

void append_log_file_text(std::string& out, std::span<const LogLine> lines) {
    // As for the event: a run of lines of one source writes its "[<source>] " once and then copies it.
    const LogLine* head_line = nullptr;
    std::size_t head_at = 0, head_size = 0;
    for (const auto& line : lines) {
        if (head_line != nullptr && same_source(line.source, head_line->source)) {
            out.append(out, head_at, head_size);
        } else {
            head_line = &line;
            head_at = out.size();
            out += '[';
            out += line.source;
            out += "] ";
            head_size = out.size() - head_at;
        }
        out += line.text;
        out += '\n';
    }
}

}  // namespace process
