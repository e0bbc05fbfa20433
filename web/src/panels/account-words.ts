// What the account and workspaces panels say, and the rules they draw by:
// the status sentence, a workspace's short name, an invite's token, which
// buttons a person is offered over another, and the words of a failure.
import type { Member, Role, SyncStatus, Webhook, WorkspaceChoice } from "../online-calls";

// The service the program signs in to unless the setting names another.
export const DEFAULT_SERVER = "https://sync.dovetrim.com";

export const OFFLINE = "Wenlo can’t reach the server. Your work is safe here.";

export function describe(status: SyncStatus): string {
  if (!status.signedIn) return "Not signed in. Everything is saved on this device.";
  if (!status.workspace) return "Signed in. This device isn’t sharing a workspace yet.";
  if (status.pending <= 0) return "Everything is up to date.";
  return status.pending === 1 ? "1 change waiting to go out." : `${status.pending} changes waiting to go out.`;
}

const SHORT_NAME_MAX = 48;

// The name as an address part: lower case, a to z and 0 to 9 with single
// dashes between, at most 48 characters.
export function shortName(name: string): string {
  const short = name
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "")
    .slice(0, SHORT_NAME_MAX);
  return short || "workspace";
}

// The whole link or only its token: the last part that is not empty.
export function inviteToken(text: string): string {
  const parts = text.trim().split("/").filter((part) => part.trim() !== "");
  return parts.at(-1)?.trim() ?? "";
}

// A failed action in words: the offline sentence, the failure's own message, or the fallback.
export function failureText(error: { code?: string; message?: string } | null | undefined, fallback = "That didn’t work."): string {
  if (error?.code === "offline") return OFFLINE;
  return error?.message?.trim() || fallback;
}

export const brought = (changed: number): string => (changed === 1 ? "Brought in 1 change." : `Brought in ${changed} changes.`);

export function passwordChanged(signedOutElsewhere: number | null | undefined): string {
  const n = signedOutElsewhere ?? 0;
  if (n <= 0) return "Password changed.";
  return n === 1 ? "Password changed. 1 other session signed out." : `Password changed. ${n} other sessions signed out.`;
}

// "since 2 Mar" in the given language; a time that does not read gives "some time ago".
export function sinceText(createdAt: string | null | undefined, locale?: string): string {
  const at = createdAt ? new Date(createdAt) : null;
  if (!at || Number.isNaN(at.getTime())) return "some time ago";
  return `since ${new Intl.DateTimeFormat(locale, { month: "short", day: "numeric" }).format(at)}`;
}

export const sessionName = (label: string | null | undefined): string => label?.trim() || "An unnamed device";

export const memberName = (member: Member): string => member.displayName.trim() || member.email;

export interface Rights {
  canRemove: boolean;
  // The roles offered in place of the role's words; none when it cannot change.
  roles: Role[];
}

// What I am offered over a member. The owner is never removed or demoted,
// by anybody; an admin manages members and guests, the owner everybody.
export function rightsOver(member: Member, members: Member[], me: string | null | undefined): Rights {
  const mine = members.find((m) => m.userId === me)?.role ?? "member";
  const administer = mine === "owner" || mine === "admin";
  const isMe = member.userId === me;
  const over = administer && (member.role !== "admin" || mine === "owner");
  const notOwner = member.role !== "owner";
  const canChange = notOwner && !isMe && over;
  return {
    canRemove: notOwner && (isMe || over),
    roles: canChange ? (mine === "owner" ? ["guest", "member", "admin", "owner"] : ["guest", "member", "admin"]) : [],
  };
}

export const roleLabel = (role: Role): string => (role === "owner" ? "owner (hand over)" : role);

export function webhookState(hook: Webhook): { words: string; title: string | null } {
  if (hook.lastError) return { words: "not getting through", title: hook.lastError };
  return { words: hook.lastSentAt ? "delivering" : "nothing sent yet", title: null };
}

export const HTTPS_ONLY = "The address has to start with https:// — this carries your work.";

// A webhook's address, trimmed, or why it is refused before anything is sent.
export function webhookAddress(text: string): { url: string } | { problem: string } {
  const url = text.trim();
  return url.startsWith("https://") ? { url } : { problem: HTTPS_ONLY };
}

// A workspace's second line, and its button: none for the open one.
export const choiceLine = (choice: WorkspaceChoice): string => (choice.active ? `${choice.role} · open now` : choice.role);

export const choiceButton = (choice: WorkspaceChoice): string | null => (choice.active ? null : choice.onThisDevice ? "Open" : "Get it");

// Owners and admins invite, into the linked workspace only.
export const mayInvite = (choice: WorkspaceChoice, linked: string | null | undefined): boolean =>
  !!linked && choice.id === linked && (choice.role === "owner" || choice.role === "admin");
