#include "core/messages/args.hpp"
#include "core/messages/command_error.hpp"
#include "core/messages/live.hpp"
#include "core/messages/results_planning.hpp"
#include "core/messages/results_tools.hpp"
#include "core/messages/results_work.hpp"
#include "core/messages/service.hpp"
#include "core/model/activity.hpp"
#include "core/model/automation.hpp"
#include "core/model/desk.hpp"
#include "core/model/issue.hpp"
#include "core/model/planning.hpp"
#include "core/model/sticky.hpp"
#include "core/model/view.hpp"
#include "core/model/workspace.hpp"
#include "wenlo_dev/json_types.hpp"

namespace wenlo_dev {

namespace {

using wenlo::json::Form;

template <class T>
WireType wire(Form form) {
  using Reader = bool (*)(wenlo::json::TextReader&, T&);
  return {typeid(T), form, reinterpret_cast<const void*>(static_cast<Reader>(&wenlo::json::Traits<T>::read))};
}

template <class T>
WireType written() {
  return wire<T>(Form::Written);
}

template <class T>
WireType read() {
  return wire<T>(Form::Read);
}

// A record that carries secrets, read only through its own reader.
template <class T>
WireType read_by(std::expected<T, wenlo::JsonError> (*reader)(std::string_view)) {
  return {typeid(T), Form::Read, reinterpret_cast<const void*>(reader)};
}

}  // namespace

// What the pages receive, then what they send; a record both ways takes the
// written form, which a page can always send. The service's answers that the
// online commands pass on unchanged are read by the pages as any reader
// would, so they take the read form: what may be missing is optional.
std::span<const WireType> wire_types() {
  using namespace wenlo;
  static const WireType types[] = {
      written<CommandError>(),
      written<Bootstrap>(),
      written<StickyBootstrap>(),
      written<WorkspaceLabels>(),
      written<Issue>(),
      written<CreatedIssue>(),
      written<IssueDetail>(),
      written<RelationEdge>(),
      written<Template>(),
      written<Recurrence>(),
      written<Automation>(),
      written<Inbox>(),
      written<ChangeSession>(),
      written<Presence>(),
      written<SyncHealth>(),
      written<View>(),
      written<ViewGroup>(),
      written<CycleSummary>(),
      written<CycleCompletion>(),
      written<ProjectSummary>(),
      written<MilestoneSummary>(),
      written<InitiativeSummary>(),
      written<Insights>(),
      written<Observation>(),
      written<IssueTime>(),
      written<NoteAttachment>(),
      written<Attachment>(),
      written<SearchHit>(),
      written<BranchLink>(),
      written<ReferencedCommit>(),
      written<FolderReadme>(),
      written<ImportPreview>(),
      written<AiClient>(),
      written<ClientChange>(),
      written<HabitOption>(),
      written<RepointedClient>(),
      written<Sticky>(),
      written<NoteImage>(),
      written<Account>(),
      written<SyncStatus>(),
      written<SyncResult>(),
      written<WorkspaceChoice>(),
      written<Member>(),
      written<Invite>(),
      read<AccountSession>(),
      read<PasswordChanged>(),
      read<AccountName>(),
      read<PendingInvite>(),
      read<ApiToken>(),
      read<CreatedApiToken>(),
      read<Webhook>(),
      read<CreatedWebhook>(),
      read<CreateIssueArgs>(),
      read<UpdateIssueArgs>(),
      read<MoveIssueArgs>(),
      read<NewColumn>(),
      read<ColumnPatch>(),
      read<CreateCycleArgs>(),
      read<NewAutomationArgs>(),
      read<CreateRecurrenceArgs>(),
      read<ApplyImportArgs>(),
      read_by<SignInArgs>(&read_sign_in_args),
  };
  return types;
}

}  // namespace wenlo_dev
