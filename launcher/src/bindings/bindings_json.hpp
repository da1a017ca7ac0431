#pragma once
// The JSON form of the bindings and of the bindings commands' reply, as the page exchanges them.

#include "bindings/bindings.hpp"
#include "common/error.hpp"
#include "common/json.hpp"

namespace bindings {

// The twelve members in their fixed order; floats in their shortest single-precision form; `keys` with
// the action names in ascending byte order.
common::json::Value bindings_to_json(const Bindings& bindings);

// {path, exists, bindings}. Fails with "path contains invalid UTF-8 characters" for a path that is not
// UTF-8 text.
common::Result<common::json::Value> bindings_reply_to_json(const BindingsReply& reply);

// Decodes the page's bindings. Every member is optional and takes its value from the defaults when
// absent (a present `keys` replaces the default lists as a whole); other members are ignored. Also
// accepted: an array of the twelve values in member order, missing trailing values defaulted. Nothing is
// validated here: the file writer does that. Errors are the JSON reader's ("invalid type: ..., expected
// struct Bindings" for an argument that is neither an object nor an array).
common::Result<Bindings> bindings_from_json(const common::json::Node& node);
common::Result<Bindings> bindings_from_json(const common::json::Value& value);

}  // namespace bindings
