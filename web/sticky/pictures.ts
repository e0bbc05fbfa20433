// Pictures pasted or dropped on a note. A file over the command's limit is
// refused before it is read, with the command's own sentence.
import type { NoteImage } from "../src/wire";

// A stored picture with what draws it.
export interface Picture extends NoteImage {
  src: string;
}

export const MAX_PICTURE_BYTES = 4 * 1024 * 1024;

export function tooLargeText(size: number): string {
  const mb = (size / (1024 * 1024)).toFixed(1);
  return `That is ${mb}MB. A note takes up to 4MB — past that, a link to                  the file is the honest answer.`;
}

export function pictureFiles(transfer: DataTransfer | null): File[] {
  return Array.from(transfer?.files ?? []).filter((file) => file.type.startsWith("image/"));
}

export class PictureRefused extends Error {}

export async function readPicture(file: File): Promise<{ name: string; mime: string; data: string }> {
  if (file.size > MAX_PICTURE_BYTES) throw new PictureRefused(tooLargeText(file.size));
  const url = await new Promise<string>((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error("The picture could not be read."));
    reader.readAsDataURL(file);
  });
  return { name: file.name ?? "", mime: file.type ?? "", data: url.slice(url.indexOf(",") + 1) };
}
