// Copying a text from the chat.

export const writeClipboardText = (text: string): Promise<void> => navigator.clipboard.writeText(text);
