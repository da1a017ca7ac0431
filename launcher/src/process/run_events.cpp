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
    // The lines of a batch mostly share their source: its part of the object is written once for them.
    std::string_view source;
    std::string head;  // {"source":<source>,"text":
    out += '[';
    for (const auto& line : lines) {
        if (&line != &lines.front()) out += ',';
        if (head.empty() || line.source != source) {
            source = line.source;
            head = "{\"source\":";
            common::json::append_string(head, source);
            head += ",\"text\":";
        }
        out += head;
        common::json::append_string(out, line.text);
        out += '}';
    }
    out += ']';
}

void append_log_file_text(std::string& out, std::span<const LogLine> lines) {
    for (const auto& line : lines) {
        out += '[';
        out += line.source;
        out += "] ";
        out += line.text;
        out += '\n';
    }
}

}  // namespace process
