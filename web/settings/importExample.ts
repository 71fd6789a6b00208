/** The example record the import card shows for the own format. */
export const IMPORT_EXAMPLE = JSON.stringify(
  [
    {
      title: 'Calculate Factorial (Python)',
      description: 'Python function to calculate the factorial of a number.',
      folder: 'Algorithms',
      tags: ['Python', 'Math'],
      is_favorite: true,
      updated_at: '2024-07-24T10:00:00Z',
      created_at: '2024-07-24T09:55:00Z',
      context: 'This function demonstrates recursion for mathematical calculations',
      fragments: [
        {
          title: 'Hello World',
          content: 'def hello_world():\n    print("Hello, World!")',
          language: 'Python',
        },
      ],
    },
  ],
  null,
  2,
);
