// The "Files" section of a task or a project: the list, adding files from a
// chooser, a drop or a paste, picture thumbnails, saving and removing. A
// section is bound to the target it was made for; an answer of a refresh that
// a newer one overtook is dropped, so a slow list never lands over a newer one.
import { askConfirm } from "../../components/ask";
import { el, render } from "../../dom";
import { icon } from "../../icons";
import { api, reportError, toWenloError } from "../../ipc";
import { userPermissions } from "../../store";
import type { Attachment, AttachmentKind } from "../../types";

const KIB = 1024;
const MIB = 1024 * 1024;
export const MAX_FILE_BYTES = 3 * MIB;

const PICTURE_TYPES: ReadonlySet<string> = new Set(["image/png", "image/jpeg", "image/gif", "image/webp"]);

const WRITER_HINT = "Drop files here or paste an image. Images, PDFs, documents and other files · up to 3 MB each.";
const READER_HINT = "Files shared with this project or task.";
const BUSY = "Please wait for the current files to finish.";
const UNREADABLE = "This file could not be read.";

export function validateFile(file: { size: number }): string | null {
  if (file.size === 0) return "This file is empty.";
  if (file.size > MAX_FILE_BYTES) return "Files can be up to 3 MB each.";
  return null;
}

export function fileSize(bytes: number): string {
  if (bytes < MIB) return `${Math.ceil(bytes / KIB)} KB`;
  return `${(bytes / MIB).toFixed(1)} MB`;
}

// What the preview box shows until (or instead of) a picture.
export function extensionOf(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot < 0 ? "" : name.slice(dot + 1, dot + 6).toUpperCase();
}

// The save dialog is offered a file name only, never a folder.
export const baseName = (name: string): string => name.slice(Math.max(name.lastIndexOf("/"), name.lastIndexOf("\\")) + 1);

// The Base64 text of a file: the part of its data URL after the comma.
function readBase64(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const url = typeof reader.result === "string" ? reader.result : "";
      const comma = url.indexOf(",");
      if (comma < 0) reject(new Error(UNREADABLE));
      else resolve(url.slice(comma + 1));
    };
    reader.onerror = () => reject(new Error(UNREADABLE));
    reader.readAsDataURL(file);
  });
}

const messageOf = (error: unknown): string => toWenloError(error).message;

const filesOf = (list: FileList | null | undefined): File[] => (list ? Array.from(list) : []);

const carriesFiles = (event: DragEvent): boolean => Array.from(event.dataTransfer?.types ?? []).includes("Files");

export interface AttachmentsSection {
  element: HTMLElement;
  onPaste(event: ClipboardEvent): void;
}

export function attachments(kind: AttachmentKind, targetId: string, options: { toast: (text: string) => void }): AttachmentsSection {
  const { toast } = options;
  const canWrite = userPermissions().canWrite;
  let uploading = false;
  let generation = 0;

  const status = el("p", { class: "attachments-status", role: "status", "aria-live": "polite" });
  const list = el("ul", { class: "attachments-list" });
  const chooser = el("input", { type: "file", multiple: true, hidden: true, "aria-label": "Choose files", class: "attachments-chooser" });
  const addButton = canWrite
    ? el("button", { type: "button", class: "button attachments-add", onClick: () => chooser.click() }, el("span", { html: icon("plus", { size: 16 }) }), "Add files")
    : null;

  const element = el(
    "section",
    { class: "attachments", dataKind: kind, "aria-label": "Files" },
    el("header", { class: "attachments-header" }, el("h3", { class: "attachments-title", text: "Files" }), addButton, canWrite ? chooser : null),
    el("p", { class: "attachments-hint", text: canWrite ? WRITER_HINT : READER_HINT }),
    status,
    list,
  );

  async function addOne(file: File): Promise<string | null> {
    status.textContent = `Adding ${file.name || "pasted image"}…`;
    const refused = validateFile(file);
    if (refused) return refused;
    let data: string;
    try {
      data = await readBase64(file);
    } catch {
      return UNREADABLE;
    }
    try {
      await api.attachFile(kind, targetId, file.name || `image-${Date.now()}.png`, file.type, data);
      return null;
    } catch (error) {
      return messageOf(error);
    }
  }

  async function upload(files: File[]): Promise<void> {
    if (!canWrite || files.length === 0) return;
    if (uploading) return toast(BUSY);
    uploading = true;
    if (addButton) addButton.disabled = true;
    const failures: string[] = [];
    for (const file of files) {
      const failure = await addOne(file);
      if (failure) failures.push(`${file.name || "File"}: ${failure}`);
    }
    uploading = false;
    if (addButton) addButton.disabled = false;
    status.textContent = failures.length > 0 ? failures.join(" ") : `${files.length} ${files.length === 1 ? "file added" : "files added"}.`;
    await refresh();
  }

  async function refresh(): Promise<void> {
    const mine = ++generation;
    try {
      const files = await api.listAttachments(kind, targetId);
      if (mine !== generation) return;
      render(list, files.length > 0 ? files.map((f) => row(f, mine)) : el("li", { class: "attachments-empty", text: "No files yet." }));
    } catch (error) {
      if (mine !== generation) return;
      status.textContent = `Could not load files. ${messageOf(error)}`;
      reportError("attachments.load", error);
    }
  }

  function preview(file: Attachment, mine: number): HTMLElement {
    const extension = extensionOf(file.name);
    const box = el("span", { class: "attachment-preview", "aria-hidden": "true" }, extension || el("span", { html: icon("paper", { size: 18 }) }));
    if (PICTURE_TYPES.has(file.mime)) {
      api.attachmentData(file.id).then(
        (data) => {
          if (mine !== generation) return;
          render(box, el("img", { class: "attachment-picture", alt: "", loading: "lazy", src: `data:${file.mime};base64,${data}` }));
          box.classList.add("has-picture");
        },
        () => undefined, // the extension stays
      );
    }
    return box;
  }

  async function save(file: Attachment): Promise<void> {
    try {
      await api.saveAttachment(file.id, baseName(file.name));
    } catch (error) {
      toast(messageOf(error) || "This file could not be downloaded.");
      reportError("attachments.save", error);
    }
  }

  async function remove(file: Attachment, button: HTMLButtonElement): Promise<void> {
    const sure = await askConfirm(`Remove ${file.name}?`, {
      body: "This removes the shared attachment from this project or task.",
      confirm: "Remove file",
      danger: true,
    });
    if (!sure) return;
    button.disabled = true;
    try {
      await api.removeAttachment(file.id);
    } catch (error) {
      toast(messageOf(error));
      button.disabled = false;
      reportError("attachments.remove", error);
      return;
    }
    await refresh();
  }

  function row(file: Attachment, mine: number): HTMLElement {
    const removeButton: HTMLButtonElement | null = canWrite
      ? el("button", {
          type: "button",
          class: "icon-button attachment-remove",
          title: "Remove",
          "aria-label": `Remove ${file.name}`,
          html: icon("trash", { size: 16 }),
          onClick: () => void remove(file, removeButton!),
        })
      : null;
    return el(
      "li",
      { class: "attachment-row", dataAttachmentId: file.id },
      preview(file, mine),
      el(
        "button",
        { type: "button", class: "attachment-open", title: `Download ${file.name}`, onClick: () => void save(file) },
        el("span", { class: "attachment-name", text: file.name }),
        el("span", { class: "attachment-meta", text: `${fileSize(file.size)} · Download` }),
      ),
      removeButton,
    );
  }

  if (canWrite) {
    chooser.addEventListener("change", () => {
      const files = filesOf(chooser.files);
      chooser.value = "";
      void upload(files);
    });
    element.addEventListener("dragover", (event) => {
      if (!carriesFiles(event)) return;
      event.preventDefault();
      if (event.dataTransfer) event.dataTransfer.dropEffect = "copy";
      element.classList.add("is-drop-target");
    });
    element.addEventListener("dragleave", (event) => {
      if (!(event.relatedTarget instanceof Node && element.contains(event.relatedTarget))) element.classList.remove("is-drop-target");
    });
    element.addEventListener("drop", (event) => {
      element.classList.remove("is-drop-target");
      const files = filesOf(event.dataTransfer?.files);
      if (files.length === 0) return;
      event.preventDefault();
      void upload(files);
    });
  }

  const pasted = (event: ClipboardEvent) => {
    const files = filesOf(event.clipboardData?.files);
    if (!canWrite || files.length === 0) return;
    event.preventDefault();
    void upload(files);
  };
  element.addEventListener("paste", pasted);

  void refresh();
  return {
    element,
    // The panel forwards every paste; one inside the section was handled here.
    onPaste: (event) => {
      if (!(event.target instanceof Node && element.contains(event.target))) pasted(event);
    },
  };
}
