export * from './fileKinds';
export * from './unsupportedNotice';
export * from './pathHelpers';
export * from './frontmatter';
export * from './roots';
export * from './linkTargets';
export * from './platform';
