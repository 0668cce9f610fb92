// The release notes of the running version, as the About section shows them.

export type ChangeType = 'added' | 'changed' | 'fixed' | 'removed';

export interface CurrentChangelog {
  readonly version: string;
  readonly entry: { readonly maintenance: boolean; readonly changes: readonly { readonly type: ChangeType; readonly text: string }[] } | null;
}

export type ReleaseNotes =
  | { readonly kind: 'maintenance'; readonly version: string }
  | { readonly kind: 'changes'; readonly version: string; readonly groups: readonly { readonly label: string; readonly texts: readonly string[] }[] };

const GROUPS: readonly { type: ChangeType; label: string }[] = [
  { type: 'added', label: 'Added' },
  { type: 'changed', label: 'Changed' },
  { type: 'fixed', label: 'Fixed' },
  { type: 'removed', label: 'Removed' },
];

export const MAINTENANCE_TEXT = 'Maintenance release - stability and performance improvements.';

/** The notes to show, or null when the change log has no entry for the running version. */
export function releaseNotes(changelog: CurrentChangelog | null, appVersion: string | null): ReleaseNotes | null {
  if (changelog === null || changelog.entry === null) return null;
  const version = changelog.version || appVersion || '';
  if (changelog.entry.maintenance) return { kind: 'maintenance', version };
  const groups = GROUPS.map((group) => ({
    label: group.label,
    texts: changelog.entry!.changes.filter((change) => change.type === group.type).map((change) => change.text),
  })).filter((group) => group.texts.length > 0);
  return { kind: 'changes', version, groups };
}
