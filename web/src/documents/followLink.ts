// The page's link policy: what following a link does, by the kind of its target.

import { toast } from 'sonner';
import { openInBrowser } from '../ipc/shell';
import { fileExists } from '../ipc/files';
import { classifyLink, type LinkTarget } from '../files/linkClassification';
import { linkTargetCandidates } from '../files/linkTargets';
import { findOwningRoot } from '../files/roots';
import { useDocumentsStore } from '../stores/documentsStore';
import { useWorkspaceRootsStore } from '../stores/workspaceRootsStore';
import { scrollTarget } from '../stores/scrollTargets';
import { openAsPreview } from './tabClose';

export const HTTPS_ONLY = 'Ostrel only opens https links.';
export const OPEN_FAILED = 'Could not open that link.';
export const OUTSIDE_WORKSPACE = 'Links to other files work inside a workspace folder. Add this file’s folder to open its links.';

/** Follows `target` (classified, or the raw link text) from the document at `currentPath`. */
export async function followLink(target: LinkTarget | string, currentPath: string | null): Promise<void> {
  const link = typeof target === 'string' ? classifyLink(target) : target;
  switch (link.kind) {
    case 'unsupported':
      return;
    case 'external':
      if (!/^https:\/\//i.test(link.href)) {
        toast.warning(HTTPS_ONLY);
        return;
      }
      try {
        await openInBrowser(link.href.replace(/^https:/i, 'https:'));
      } catch {
        toast.error(OPEN_FAILED);
      }
      return;
    case 'anchor': {
      const path = currentPath ?? useDocumentsStore.getState().selectedPath;
      if (path !== null) useDocumentsStore.getState().selectDocumentAt(path, scrollTarget({ kind: 'section', section: link.section }));
      return;
    }
    case 'doc': {
      if (currentPath === null) return;
      const roots = useWorkspaceRootsStore.getState().roots.map((root) => root.path);
      const candidates = linkTargetCandidates(link.path, currentPath, roots);
      if (candidates.length === 0) {
        toast.warning(findOwningRoot(currentPath, roots) !== null ? `Link target not found: ${link.path}` : OUTSIDE_WORKSPACE);
        return;
      }
      for (const candidate of candidates) {
        const exists = await fileExists(candidate).catch(() => false);
        if (exists !== true) continue;
        openAsPreview(candidate);
        if (link.section !== null) useDocumentsStore.getState().selectDocumentAt(candidate, scrollTarget({ kind: 'section', section: link.section }));
        return;
      }
      toast.warning(`Link target not found: ${link.path}`);
    }
  }
}
