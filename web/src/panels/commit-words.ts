// The commits panel's arithmetic: a folder's short name, and commits grouped
// by the tasks their subjects mention.

export interface GitCommit {
  hash: string;
  subject: string;
  author: string;
  at: string;
}

export interface ReferencedCommit {
  commit: GitCommit;
  references: string[];
}

export function folderName(path: string): string {
  return path.split(/[/\\]/).filter((p) => p !== "").at(-1) ?? "";
}

// A commit that mentions two tasks is listed under both; references keep the
// order they are first seen in.
export function byIssue(mentions: readonly ReferencedCommit[]): Map<string, GitCommit[]> {
  const groups = new Map<string, GitCommit[]>();
  for (const mention of mentions) {
    for (const reference of mention.references) {
      const list = groups.get(reference);
      if (list) list.push(mention.commit);
      else groups.set(reference, [mention.commit]);
    }
  }
  return groups;
}
