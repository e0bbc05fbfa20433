// The comments with the comment box, and the task's history.
import { avatar } from "../../components/issue-card";
import { el } from "../../dom";
import { icon } from "../../icons";
import { api, reportError } from "../../ipc";
import { get } from "../../store";
import type { Comment } from "../../types";
import { failed, section, type DetailContext } from "./context";
import { keep, sizeToText } from "./keep-place";
import { describe, relativeTime } from "./words";

function commentRow(ctx: DetailContext, comment: Comment): HTMLElement {
  const remove = async () => {
    try {
      await api.deleteComment(comment.id);
    } catch (error) {
      reportError("detail.deleteComment", error);
      return;
    }
    await ctx.reload();
  };
  return el(
    "article",
    { class: "detail-comment" },
    el(
      "div",
      { class: "detail-comment-top" },
      avatar(comment.authorId, { size: "small", byAssistant: get().markAiComments && comment.via === "assistant" }),
      el("span", { class: "detail-when", text: relativeTime(comment.createdAt) }),
      el("button", { type: "button", class: "icon-button detail-comment-delete", title: "Delete", "aria-label": "Delete comment", html: icon("trash", { size: 14 }), onClick: () => void remove() }),
    ),
    el("p", { class: "detail-comment-body", text: comment.body }),
  );
}

function commentBox(ctx: DetailContext): HTMLTextAreaElement {
  const box = el("textarea", { class: "detail-comment-box", rows: 1, placeholder: "Add a comment…", "aria-label": "Add a comment" });
  keep(box, "comment");
  box.addEventListener("input", () => sizeToText(box));
  box.addEventListener("keydown", async (event) => {
    if (event.key !== "Enter" || event.shiftKey || event.isComposing) return;
    event.preventDefault();
    const body = box.value.trim();
    if (!body) return;
    box.value = "";
    try {
      await api.addComment(ctx.detail.issue.id, body);
    } catch (error) {
      box.value = body;
      failed(ctx, "detail.comment", error, "Couldn't post that.");
      return;
    }
    await ctx.reload();
  });
  return box;
}

export function commentsSection(ctx: DetailContext): HTMLElement {
  const shown = ctx.detail.comments.filter((c) => !c.deletedAt);
  return section(
    "detail-comments",
    "Comments",
    shown.length > 0 ? shown.map((c) => commentRow(ctx, c)) : el("p", { class: "detail-empty", text: "Nothing yet." }),
    commentBox(ctx),
  );
}

export function historySection(ctx: DetailContext): HTMLElement {
  return section(
    "detail-history",
    "History",
    ctx.detail.activity.map((entry) =>
      el("div", { class: "detail-history-row" }, el("span", { text: describe(entry) }), el("span", { class: "detail-when", text: relativeTime(entry.createdAt) })),
    ),
  );
}
