// The commands of the online side the account and workspaces panels call,
// one wrapper each (the command table's test calls every one). Secrets go
// out as arguments and come back in answers; nothing here keeps them.
import { call } from "./ipc";

import type {
  Account,
  AccountName,
  AccountSession,
  ApiToken,
  CreatedApiToken,
  CreatedWebhook,
  Invite,
  Member,
  PasswordChanged,
  PendingInvite,
  SignInArgs,
  SyncResult,
  SyncStatus,
  Webhook,
  WorkspaceChoice,
} from "./wire";
import type { Role } from "./types";

export type { AccountSession, ApiToken, Invite, Member, PendingInvite, Role, SignInArgs, SyncStatus, Webhook, WorkspaceChoice };

export const onlineApi = {
  syncStatus: () => call<SyncStatus>("sync_status"),
  signIn: (args: SignInArgs) => call<Account>("sign_in", { args }),
  signInDovetrim: (link: boolean) => call<unknown>("sign_in_dovetrim", { link }),
  linkWorkspace: (name: string, slug: string) => call<string>("link_workspace", { name, slug }),
  acceptInvite: (token: string) => call<string>("accept_invite", { token }),
  syncNow: () => call<SyncResult>("sync_now"),
  signOut: () => call<null>("sign_out"),
  renameMe: (displayName: string) => call<AccountName>("rename_me", { displayName }),
  accountSessions: () => call<AccountSession[]>("account_sessions"),
  revokeAccountSession: (id: string) => call<null>("revoke_account_session", { id }),
  changePassword: (currentPassword: string, newPassword: string) => call<PasswordChanged>("change_password", { currentPassword, newPassword }),
  workspaceMembers: () => call<Member[]>("workspace_members"),
  setMemberRole: (userId: string, role: Role) => call<Member>("set_member_role", { userId, role }),
  handOverWorkspace: (userId: string) => call<Member[]>("hand_over_workspace", { userId }),
  removeMember: (userId: string) => call<null>("remove_member", { userId }),
  apiTokens: () => call<ApiToken[]>("api_tokens"),
  createApiToken: (name: string, scope: string) => call<CreatedApiToken>("create_api_token", { name, scope }),
  revokeApiToken: (id: string) => call<null>("revoke_api_token", { id }),
  webhooks: () => call<Webhook[]>("webhooks"),
  createWebhook: (url: string) => call<CreatedWebhook>("create_webhook", { url }),
  deleteWebhook: (id: string) => call<null>("delete_webhook", { id }),
  enableEncryption: () => call<null>("enable_encryption"),
  availableWorkspaces: () => call<WorkspaceChoice[]>("available_workspaces"),
  switchWorkspace: (id: string) => call<null>("switch_workspace", { id }),
  inviteMember: (email: string, role: Role) => call<Invite>("invite_member", { email, role }),
  workspaceInvites: () => call<PendingInvite[]>("workspace_invites"),
  revokeInvite: (id: string) => call<null>("revoke_invite", { id }),
  // The address the sign-in form starts from, when one is set.
  defaultServer: () => call<string | null>("get_setting", { key: "sync_default_server_url" }),
};
