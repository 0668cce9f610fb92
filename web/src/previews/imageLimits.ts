// What the image view accepts and how it names sizes.

export const MAX_IMAGE_BYTES = 25 * 1024 * 1024;

export const imageTooLargeText = () => `Image is too large to preview (over ${Math.floor(MAX_IMAGE_BYTES / (1024 * 1024))} MB)`;

export function formatFileSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}
