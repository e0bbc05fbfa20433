// wenlo-dev: runs pieces of the core from the shell.
#include <cstdio>
#include <string_view>

#include "wenlo_dev/commands.hpp"

namespace {

// Every command group, by its first word.
constexpr wenlo_dev::Group kGroups[] = {
    {"time", "time <text>: parse a timestamp and print its written form", wenlo_dev::run_time},
    {"store", "store open <db> | setting <db> <key> [<value>] | pending <db> <workspace-id> <limit> | seed <db> [--tasks N] | create-issue <db> <team-id> <title> [<description>] | update-issue <db> <issue-id> <patch-json> | sweep <db> [--now <timestamp>] | import <db> <team-id> <preview-json-file>: the database file", wenlo_dev::run_store},
    {"json", "json read|read-value <Type> <json-text>: read a record and print its compact form | types: the records the pages receive and send, as TypeScript", wenlo_dev::run_json},
    {"order-key", "order-key <lower|-> <upper|->: print the position key between two keys (- for none)", wenlo_dev::run_order_key},
    {"text", "text seed <text> | apply <state-b64|-> <update-b64>... | set <state-b64|-> <new text>: description documents", wenlo_dev::run_text},
    {"classify", "classify <title> [<description>] [--model <file>]: suggest a priority and a tag", wenlo_dev::run_classify},
    {"note", "note <file>: read a Pellam note file and print it as JSON", wenlo_dev::run_note},
    {"call", "call <db> <command> [<json-args> | @<file>] [--now <timestamp>] [--home <dir>] [--exe <path>] [--dialog <path|cancel|lost>]... [--browser follow] [--ca <file>] [--timeout-ms N] [--browser-wait-ms N]: run one command through the dispatcher", wenlo_dev::run_call},
    {"assistants", "assistants repoint --home <dir> --exe <path> [--installed]: the start-up re-point of assistants' server entries", wenlo_dev::run_assistants},
    {"sync", "sync link <db> <workspace-id> | export <db> <workspace-id> | pull <db> <ops-json-file> | exchange <db-a> <db-b> | digest <db> <workspace-id>: journal a workspace's snapshot, apply pulled changes, exchange two databases' changes, or print one hash of a workspace's shared rows", wenlo_dev::run_sync},
    {"online", "online <db> [--for S] [--ca <file>] [--timeout-ms N]: run the sync scheduler headless, printing each event with its time, for S seconds or until SIGTERM", wenlo_dev::run_online},
    {"service-double", "service-double [--port N] [--tls CERT KEY] [--state FILE] [--token-ttl S]: the online service's test double on 127.0.0.1; prints its address, ends on SIGTERM", wenlo_dev::run_service_double},
    {"secret", "secret status: the credential store in use and its entries' names", wenlo_dev::run_secret},
    {"crypto", "crypto x25519|hkdf|seal|open|seal-op|open-op|wrap|unwrap [--lines]: one JSON request on standard input (with --lines, one per line), its answer or {\"error\"} on standard output, bytes as Base64", wenlo_dev::run_crypto},
    {"commands", "commands: list the registered commands, each with sync or async and the argument keys it reads (\"?\": may be missing)", wenlo_dev::run_commands},
};

// Goes to stderr, so that stdout carries only what a command prints. The list is built from
// kGroups, the same table main searches, so a row added there is both listed and runnable.
void usage() {
  std::fprintf(stderr, "usage: wenlo-dev <command> ...\n");
  for (const auto& g : kGroups) std::fprintf(stderr, "  %s\n", g.usage);
}

}  // namespace

// Looks the first word up in kGroups and hands the remaining words to that group. For "wenlo-dev
// store open a.db" the name is "store" and run_store receives {"open", "a.db"}, so a command's
// size tests count neither the program nor the group.
int main(int argc, char** argv) {
  // Has to come before argv[1] is read: without arguments that entry is a null pointer, and a
  // string_view cannot be made from one.
  if (argc < 2) {
    usage();
    return 2;
  }
  // As a string_view the name is compared by its characters below, not by its address.
  std::string_view name = argv[1];
  for (const auto& g : kGroups) {
    // With only a group name argc is 2, both ends of the range are equal and Args is empty, so a
    // command has to check the size before it reads args[0]. The number from print_outcome becomes
    // the exit status of the process.
    if (name == g.name) return wenlo_dev::print_outcome(g.run(wenlo_dev::Args(argv + 2, argv + argc)));
  }
  // The match is exact, so "Store" or "stor" also ends here, with the same listing and status as
  // no word at all.
  usage();
  return 2;
}
