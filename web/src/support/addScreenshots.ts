// Adds chosen or pasted files to the draft one by one, telling the user what could not be added.

import { toast } from 'sonner';
import { prepareScreenshot, ScreenshotError, NOT_ADDED } from './screenshots';
import { useSupportDraft } from './supportDraftStore';

export const TOO_MANY = 'Up to 4 screenshots per report.';

export async function addScreenshotFiles(files: readonly Blob[]): Promise<void> {
  for (const file of files) {
    let shot;
    try {
      shot = await prepareScreenshot(file);
    } catch (error) {
      toast.error(error instanceof ScreenshotError ? error.message : NOT_ADDED);
      continue;
    }
    if (!useSupportDraft.getState().addImage(shot)) {
      URL.revokeObjectURL(shot.objectUrl);
      toast.warning(TOO_MANY);
      return;
    }
  }
}
