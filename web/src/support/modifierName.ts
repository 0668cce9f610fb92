// The name of the shortcut modifier key as the support form's hints write it ("Cmd" on a Mac).

export const modifierName = (): string => (typeof navigator !== 'undefined' && /Mac/i.test(navigator.platform) ? 'Cmd' : 'Ctrl');
