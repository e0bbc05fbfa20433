// The online side in one panel: signing in, sharing or joining a workspace,
// syncing, the name others see, devices, password, people, API tokens,
// webhooks and encryption. Nothing here blocks the work, and nothing is
// reported to the log: secrets pass through fields and calls only.
import { askConfirm } from "../components/ask";
import type { Toast } from "../components/toast";
import { el, render, type Child } from "../dom";
import { icon } from "../icons";
import { toWenloError } from "../ipc";
import { onlineApi, type ApiToken, type Member, type Role, type SyncStatus, type Webhook } from "../online-calls";
import { get, personName, setPeople } from "../store";
import type { User } from "../types";
import {
  brought,
  DEFAULT_SERVER,
  describe,
  failureText,
  inviteToken,
  memberName,
  passwordChanged,
  rightsOver,
  roleLabel,
  sessionName,
  shortName,
  sinceText,
  webhookAddress,
  webhookState,
} from "./account-words";
import { button, loading, note, OnceBlock, reloadPage, removeButton, runAction, textField } from "./online-parts";
import { openPanel, type Panel } from "./panel";

let current: Panel | null = null;

export const isOpen = (): boolean => current?.isOpen ?? false;
export const close = (): void => current?.close();

const FOCUS_EMAIL_MS = 220;

const heading = (text: string): HTMLElement => el("h3", { class: "account-heading", text });
const section = (name: string, ...children: Child[]): HTMLElement => el("section", { class: `account-section account-part-${name}` }, children);
const line = (...children: Child[]): HTMLElement => el("div", { class: "account-line" }, children);
const passwordField = (className: string, placeholder: string, autocomplete: string): HTMLInputElement =>
  textField(className, { type: "password", placeholder, "aria-label": placeholder, autocomplete });

export function open({ onToast, onSynced }: { onToast: Toast; onSynced(): void }): void {
  if (isOpen()) return;
  // Shown once, kept outside the lists (and across draws) until the panel closes.
  const newToken = new OnceBlock();
  const newSecret = new OnceBlock();
  const panel = openPanel({
    title: "Account",
    label: "Account",
    modal: true,
    className: "account-panel",
    onClose: () => {
      current = null;
      newToken.wipe();
      newSecret.wipe();
    },
  });
  current = panel;
  const run = <T>(b: HTMLButtonElement, pending: string, work: () => Promise<T>) => runAction(b, pending, work, onToast);

  function signInForm(defaultServer: string): HTMLElement {
    const server = textField("account-server", { type: "url", value: defaultServer, spellcheck: "false", "aria-label": "Server" });
    const email = textField("account-email", { type: "email", placeholder: "you@example.com", autocomplete: "username", "aria-label": "Email" });
    const password = passwordField("account-password", "Your password", "current-password");
    const submit = async (register: boolean, b: HTMLButtonElement) => {
      const address = email.value.trim();
      if (!address || !password.value) {
        onToast("Fill in your email and password.");
        return;
      }
      const done = await run(b, register ? "Creating…" : "Signing in…", () => onlineApi.signIn({ server: server.value, email: address, password: password.value, register }));
      if (!done) return;
      onToast("Signed in. Your work is now backed up.");
      void draw();
    };
    const signIn = button("Sign in", "account-sign-in", (b) => void submit(false, b), true);
    const register = button("Create an account", "account-register", (b) => void submit(true, b));
    for (const field of [server, email, password]) {
      field.addEventListener("keydown", (event) => {
        if (event.key !== "Enter" || event.isComposing) return;
        event.preventDefault();
        if (!signIn.disabled) void submit(false, signIn);
      });
    }
    setTimeout(() => email.isConnected && email.focus(), FOCUS_EMAIL_MS);
    return el(
      "div",
      { class: "account-sign-in-form" },
      note("Signing in backs your work up and lets you share it with other people. Wenlo keeps working without it."),
      button(
        "Continue with Dovetrim",
        "account-dovetrim",
        async (b) => {
          if (await run(b, "Opening browser…", () => onlineApi.signInDovetrim(false))) void draw();
        },
        true,
      ),
      el("label", { class: "field" }, el("span", { class: "field-label", text: "Server" }), server),
      el("label", { class: "field" }, el("span", { class: "field-label", text: "Email" }), email),
      el("label", { class: "field" }, el("span", { class: "field-label", text: "Password" }), password),
      el("div", { class: "account-actions" }, signIn, register),
    );
  }

  function shareAndJoin(): HTMLElement[] {
    const name = textField("account-share-name", { value: "My workspace", "aria-label": "Share this workspace as" });
    const link = textField("account-invite-link", { placeholder: "Paste an invite link", spellcheck: "false", "aria-label": "Invite link" });
    return [
      section(
        "share",
        heading("Share this workspace as"),
        line(
          name,
          button(
            "Share it",
            "account-share",
            async (b) => {
              const chosen = name.value.trim();
              if (!chosen) return onToast("Give the workspace a name first.");
              if (!(await run(b, "Sharing…", () => onlineApi.linkWorkspace(chosen, shortName(chosen))))) return;
              onToast("This workspace is now shared.");
              void draw();
            },
            true,
          ),
        ),
      ),
      section(
        "join",
        heading("Or join one"),
        line(
          link,
          button("Join", "account-join", async (b) => {
            const token = inviteToken(link.value);
            if (!token) return onToast("Paste the invite link first.");
            const joined = await run(b, "Joining…", () => onlineApi.acceptInvite(token));
            if (!joined) return;
            onToast(`Joined ${joined.value}.`);
            onSynced();
            void draw();
          }),
        ),
      ),
    ];
  }

  function yourName(): HTMLElement {
    const me = get().currentUserId;
    const field = textField("account-name", { value: personName(me), "aria-label": "Your name" });
    return section(
      "name",
      heading("Your name"),
      note("What the people you share a workspace with see."),
      line(
        field,
        button("Save", "account-save-name", async (b) => {
          const wanted = field.value.trim();
          if (!wanted) return onToast("Give yourself a name.");
          if (wanted === personName(get().currentUserId)) return onToast("That is already your name.");
          const saved = await run(b, "Saving…", () => onlineApi.renameMe(wanted));
          if (!saved) return;
          renamePerson(get().currentUserId, saved.value?.displayName?.trim() || wanted);
          onToast("That is your name now.");
        }),
      ),
    );
  }

  function sessions(): HTMLElement {
    const list = loading(
      "account-session-list",
      () => onlineApi.accountSessions(),
      (rows) =>
        el(
          "ul",
          { class: "online-list" },
          rows.map((s) => {
            const name = sessionName(s.label);
            const end = s.current
              ? el("span", { class: "online-quiet", text: "in use" })
              : button("Sign out", "is-small account-session-out", async (b) => {
                  if (!(await run(b, "Signing out…", () => onlineApi.revokeAccountSession(s.id)))) return;
                  onToast(`${name} is signed out.`);
                  void list.load();
                });
            return el("li", { class: "online-row account-session" }, el("span", { class: "online-main", text: s.current ? `${name} (this one)` : name }), el("span", { class: "online-quiet", text: sinceText(s.createdAt) }), end);
          }),
        ),
      "Can’t reach the server to see where.",
    );
    return section("sessions", heading("Signed in on"), list.element);
  }

  function password(): HTMLElement {
    const now = passwordField("account-current-password", "Current password", "current-password");
    const next = passwordField("account-new-password", "New password", "new-password");
    return section(
      "password",
      heading("Password"),
      note("Changing it signs out every other device. This one stays."),
      now,
      next,
      el(
        "div",
        { class: "account-actions" },
        button("Change password", "account-change-password", async (b) => {
          if (!now.value) return onToast("Type your current password first.");
          if (!next.value) return onToast("What should the new one be?");
          const changed = await run(b, "Changing…", () => onlineApi.changePassword(now.value, next.value));
          if (!changed) return;
          now.value = "";
          next.value = "";
          onToast(passwordChanged(changed.value?.signedOutElsewhere));
        }),
      ),
    );
  }

  function memberRow(member: Member, members: Member[], reload: () => void): HTMLElement {
    const me = get().currentUserId;
    const who = memberName(member);
    const rights = rightsOver(member, members, me);
    let role: HTMLElement = el("span", { class: "online-quiet account-role", text: member.role });
    if (rights.roles.length > 0) {
      const choice = el(
        "select",
        { class: "account-role-choice", "aria-label": `What ${who} can do` },
        rights.roles.map((r) => el("option", { value: r, selected: r === member.role }, roleLabel(r))),
      );
      choice.addEventListener("change", () => void changeRole(member, choice, who, reload));
      role = choice;
    }
    const isMe = member.userId === me;
    const remove = rights.canRemove
      ? button(isMe ? "Leave" : "Remove", "is-small account-remove", () => void removeMember(member, isMe, who))
      : null;
    return el(
      "li",
      { class: "online-row account-member", dataUser: member.userId },
      el("span", { class: "online-main" }, el("span", { class: "account-member-name", text: isMe ? `${who} (you)` : who }), el("span", { class: "online-quiet", text: member.email })),
      role,
      remove,
    );
  }

  async function changeRole(member: Member, choice: HTMLSelectElement, who: string, reload: () => void): Promise<void> {
    const role = choice.value as Role;
    choice.disabled = true;
    try {
      if (role === "owner") {
        const sure = await askConfirm(`Hand this workspace to ${who}?`, {
          body: "They become the owner and you become an admin. Only the owner can delete a workspace or hand it on, so you cannot undo this by yourself.",
          confirm: "Hand it over",
          danger: true,
        });
        if (!sure) {
          choice.value = member.role;
          return;
        }
        await onlineApi.handOverWorkspace(member.userId);
        onToast(`${who} owns this workspace now.`);
        reload();
        return;
      }
      await onlineApi.setMemberRole(member.userId, role);
      member.role = role;
      onToast(`${who} is now ${role}.`);
    } catch (error) {
      choice.value = member.role;
      onToast(failureText(toWenloError(error), "That could not be changed."));
    } finally {
      choice.disabled = false;
    }
  }

  async function removeMember(member: Member, isMe: boolean, who: string): Promise<void> {
    const sure = await askConfirm(isMe ? "Leave this workspace?" : `Remove ${who}?`, {
      body: isMe ? "You will lose access until somebody invites you again. What you have filed stays." : "They lose access until invited again. What they have filed stays — a task does not stop having happened.",
      confirm: isMe ? "Leave" : "Remove",
      danger: true,
    });
    if (!sure) return;
    try {
      await onlineApi.removeMember(member.userId);
    } catch (error) {
      onToast(failureText(toWenloError(error), "That could not be done."));
      return;
    }
    // The board of a workspace one has left cannot load.
    if (isMe) return reloadPage();
    onToast(`${who} was removed.`);
    void draw();
  }

  function people(): HTMLElement {
    const list = loading(
      "account-people-list",
      () => onlineApi.workspaceMembers(),
      (members) => [
        el("ul", { class: "online-list" }, members.map((m) => memberRow(m, members, () => void list.load()))),
        note("Invite somebody from Workspaces, using the link button beside the one you want them in."),
      ],
      "Can’t reach the server to see who is here.",
    );
    return section("people", heading("People"), list.element);
  }

  function tokens(): HTMLElement {
    const list = loading(
      "account-token-list",
      () => onlineApi.apiTokens(),
      (rows: ApiToken[]) =>
        el(
          "ul",
          { class: "online-list" },
          rows.map((t) =>
            el(
              "li",
              { class: "online-row account-token", dataToken: t.id },
              el("span", { class: "online-main", text: t.name }),
              t.hint ? el("span", { class: "online-quiet online-code", text: t.hint }) : null,
              el("span", { class: "online-quiet", text: t.scope }),
              removeButton({ title: "Revoke", label: `Revoke ${t.name}`, className: "account-revoke", work: () => onlineApi.revokeApiToken(t.id), done: "Revoked. It stops working immediately.", reload: () => void list.load(), onToast }),
            ),
          ),
        ),
      "Can’t reach the server to list tokens.",
    );
    const name = textField("account-token-name", { placeholder: "What is it for?", "aria-label": "What is it for?" });
    const scope = el("select", { class: "account-token-scope", "aria-label": "What it can do" }, el("option", { value: "read", selected: true }, "Read"), el("option", { value: "write" }, "Read and write"));
    return section(
      "tokens",
      heading("API tokens"),
      note("For scripts and integrations. Read is enough for most things — a token that can only look cannot delete anything."),
      list.element,
      newToken.element,
      heading("New"),
      line(
        name,
        scope,
        button("Make a token", "account-make-token", async (b) => {
          const what = name.value.trim();
          if (!what) return onToast("What is the token for?");
          const made = await run(b, "Making it…", () => onlineApi.createApiToken(what, scope.value));
          if (!made) return;
          newToken.show("Copy this now. It is not stored and cannot be shown again.", made.value.token, "The new token");
          name.value = "";
          void list.load();
        }),
      ),
    );
  }

  function webhookRow(hook: Webhook, reload: () => void): HTMLElement {
    const state = webhookState(hook);
    return el(
      "li",
      { class: "online-row account-webhook", dataWebhook: hook.id },
      el("span", { class: "online-main online-code", text: hook.url }),
      el("span", { class: state.title ? "online-quiet is-problem" : "online-quiet", title: state.title, text: state.words }),
      removeButton({ title: "Remove", label: `Remove ${hook.url}`, className: "account-webhook-remove", work: () => onlineApi.deleteWebhook(hook.id), done: "Removed. Nothing more will be sent there.", reload, onToast }),
    );
  }

  function webhooks(): HTMLElement {
    const list = loading(
      "account-webhook-list",
      () => onlineApi.webhooks(),
      (rows) => el("ul", { class: "online-list" }, rows.map((h) => webhookRow(h, () => void list.load()))),
      "Can’t reach the server to list webhooks.",
    );
    const address = textField("account-webhook-url", { type: "url", placeholder: "https://", spellcheck: "false", "aria-label": "Send to" });
    return section(
      "webhooks",
      heading("Webhooks"),
      note("Wenlo posts to these when work changes. Every delivery is signed, so the other end can tell a real one from anybody who guessed the address."),
      list.element,
      newSecret.element,
      heading("Send to"),
      line(
        address,
        button("Add a webhook", "account-add-webhook", async (b) => {
          const checked = webhookAddress(address.value);
          if ("problem" in checked) return onToast(checked.problem);
          const made = await run(b, "Adding it…", () => onlineApi.createWebhook(checked.url));
          if (!made) return;
          if (made.value?.secret) newSecret.show("Copy this signing secret now. It is not shown again.", made.value.secret, "The signing secret");
          address.value = "";
          void list.load();
        }),
      ),
    );
  }

  function encryption(status: SyncStatus): HTMLElement {
    if (status.encrypted) {
      return section(
        "encryption",
        el("div", { class: "account-lock" }, el("span", { class: "account-lock-icon", html: icon("lock") }), heading("End-to-end encrypted")),
        note("The server holds only scrambled data for this workspace. It can see that changes happen and when, but not what they say."),
      );
    }
    return section(
      "encryption",
      el("div", { class: "account-lock" }, el("span", { class: "account-lock-icon", html: icon("unlock") }), heading("Not end-to-end encrypted")),
      note("Turn this on and the server stores only scrambled data — nobody who reaches it can read your work, including whoever runs it."),
      el(
        "ul",
        { class: "account-consequences" },
        ["Search happens on this device instead of the server.", "Lose every signed-in device and the workspace cannot be recovered. There is nobody left holding a key.", "It cannot be turned off afterwards."].map((text) => el("li", { text })),
      ),
      el(
        "div",
        { class: "account-actions" },
        button("Turn on end-to-end encryption", "account-encrypt", async (b) => {
          if (!(await run(b, "Turning it on…", () => onlineApi.enableEncryption()))) return;
          onToast("Encrypted. From now on the server only sees scrambled data.");
          void draw();
        }),
      ),
    );
  }

  function actions(status: SyncStatus): HTMLElement {
    return el(
      "div",
      { class: "account-actions account-end" },
      status.workspace
        ? button(
            "Sync now",
            "account-sync",
            async (b) => {
              const synced = await run(b, "Syncing…", () => onlineApi.syncNow());
              if (!synced) return;
              const changed = synced.value?.changed ?? 0;
              if (changed > 0) {
                onToast(brought(changed));
                onSynced();
              } else {
                onToast("Already up to date.");
              }
              void draw();
            },
            true,
          )
        : null,
      button("Sign out", "account-sign-out", async (b) => {
        if (!(await run(b, "Signing out…", () => onlineApi.signOut()))) return;
        onToast("Signed out. Your work stays on this device.");
        void draw();
      }),
    );
  }

  function signedIn(status: SyncStatus): Child[] {
    const linked = !!status.workspace;
    return [
      el(
        "div",
        { class: "account-summary" },
        el("strong", { class: "account-who", text: status.email || "Signed in" }),
        el("span", { class: "account-status", text: describe(status) }),
        status.server ? el("span", { class: "online-quiet online-code account-where", text: status.server }) : null,
      ),
      el(
        "div",
        { class: "account-actions" },
        button("Connect Dovetrim account", "account-connect", async (b) => {
          if (!(await run(b, "Opening browser…", () => onlineApi.signInDovetrim(true)))) return;
          onToast("Dovetrim account connected.");
          void draw();
        }),
      ),
      linked ? null : shareAndJoin(),
      yourName(),
      sessions(),
      password(),
      linked ? [people(), tokens(), webhooks(), encryption(status)] : null,
      actions(status),
    ];
  }

  let turn = 0;
  async function draw(): Promise<void> {
    const mine = ++turn;
    let status: SyncStatus;
    let server = DEFAULT_SERVER;
    try {
      status = await onlineApi.syncStatus();
      if (!status.signedIn) server = (await onlineApi.defaultServer().catch(() => null)) || DEFAULT_SERVER;
    } catch {
      if (mine === turn && panel.isOpen) render(panel.body, note("Syncing isn’t available in this build."));
      return;
    }
    if (mine !== turn || !panel.isOpen) return;
    render(panel.body, status.signedIn ? signedIn(status) : signInForm(server));
  }

  void draw();
}

// The acting user's new name goes on them in the cache at once.
function renamePerson(userId: string | undefined, displayName: string): void {
  if (!userId) return;
  const people: User[] = [...get().people.values()];
  const at = people.findIndex((p) => p.id === userId);
  if (at >= 0) people[at] = { ...people[at]!, displayName };
  // Not cached yet: the name is all the page reads of them.
  else people.push({ id: userId, displayName } as User);
  setPeople(people);
}
